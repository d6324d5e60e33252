#pragma once

#include <QString>

#include <memory>

class QTranslator;

// Qt's own texts (file dialogs, boxes, the names of keys in short cuts) in the
// program's language: owns the translation that Qt ships for that language
// while it is installed in the application, and under it the catalogue's
// words for the texts Qt's translation lacks. English needs neither.
class QtOwnTexts
{
public:
    QtOwnTexts();
    ~QtOwnTexts();

    // Removes what was installed before and installs Qt's own translation
    // for the language (0 English, 1 Swedish, 2 German) where the system has
    // one, and the catalogue's words under it. Returns whether Qt's own is
    // installed now.
    bool follow(int language);

    // The folder Qt's translations are read from.
    static QString folder();

private:
    void removeAll();

    std::unique_ptr<QTranslator> m_catalogue;
    std::unique_ptr<QTranslator> m_qt;
    std::unique_ptr<QTranslator> m_terms;
};
