#pragma once

#include <QList>
#include <QString>

#include <optional>

// What Help::ApplyLanguage needs of the main window: set the caption and the
// hint ("short|long") of a control or menu item found by its name. The window
// decides where a hint shows (tooltip, status panel).
class LanguageSurface
{
public:
    virtual ~LanguageSurface() = default;
    virtual void setCaption(const QString &control, const QString &caption) = 0;
    virtual void setHint(const QString &control, const QString &hint) = 0;
};

// One line of the main window's re-texting: a control or menu item by its
// object name and the caption and hint it gets. A text that is absent is not
// set at all (which differs from setting it empty).
struct LanguageEntry
{
    QString control;
    std::optional<QString> caption;
    std::optional<QString> hint;
};

// Owns the catalogue operations: filling the table of all three languages and
// re-texting the main window in the current language. Holds no data.
class Help
{
public:
    // Assigns every entry 0..319 of all three languages; entries 33 and 51
    // embed the given piece-name ending.
    void FillCatalogue(const QString &ending);

    // The text with its first ampersand removed ("E&xit" -> "Exit").
    static QString StripFirstAmpersand(const QString &text);

    // Writes the captions and hints of the current language into the window.
    void ApplyLanguage(LanguageSurface &window) const;

    // What ApplyLanguage writes, in the current language, one entry per control.
    static QList<LanguageEntry> LanguageEntries();
};
