#include "i18n/QtOwnTexts.h"

#include "i18n/MessageTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Qt's texts that the catalogue holds, by Qt's context and English text. An
// access key in Qt's text goes on the first letter of the catalogue's. Most
// fill what Qt's own translation lacks; the program's own terms (a folder is
// a "Ordner", never a "Verzeichnis") win over Qt's.
enum class Precedence { FillsGaps, Wins };

struct CatalogueWord
{
    const char *context;
    const char *source;
    int message;
    const char *after = "";
    Precedence precedence = Precedence::FillsGaps;
};

constexpr CatalogueWord CatalogueWords[] = {
    {"QPlatformTheme", "&Yes", 380},
    {"QPlatformTheme", "&No", 381},
    {"QPlatformTheme", "Open", 385},
    {"QPlatformTheme", "Save", 386},
    {"QPlatformTheme", "Cancel", 387},
    {"QFileDialog", "Look in:", 382},
    {"QFileDialog", "File &name:", 383},
    {"QFileDialog", "Files of type:", 384},
    {"QFileDialog", "&Open", 385},
    {"QFileDialog", "&Save", 386},
    {"QFileDialog", "&New Folder", 388, "", Precedence::Wins},
    {"QFileDialog", "New Folder", 388, "", Precedence::Wins},
    {"QFileDialog", "Are you sure you want to delete '%1'?", 391, " '%1'?"},
    {"QFileDialog", "Delete", 392},
    {"QFileDialog", "Show ", 393},
    {"QFileSystemModel", "Computer", 389},
    {"QAbstractFileIconProvider", "Folder", 693, "", Precedence::Wins},
    {"QSidebar", "Remove", 390},
    {"QAbstractSpinBox", "&Select All", 394},
    {"QWidgetTextControl", "Select All", 394},
    {"QWidgetTextControl", "&Copy", 395},
};

class CatalogueTranslator : public QTranslator
{
public:
    explicit CatalogueTranslator(Precedence precedence)
        : m_precedence(precedence)
    {
    }

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override
    {
        for (const CatalogueWord &word : CatalogueWords) {
            if (word.precedence != m_precedence || qstrcmp(context, word.context) != 0 || qstrcmp(sourceText, word.source) != 0)
                continue;
            const QString text = Msg(word.message);
            if (text.isEmpty())
                return QString();
            const bool key = QByteArray(word.source).contains('&');
            return (key ? QStringLiteral("&") : QString()) + text + QLatin1String(word.after);
        }
        return QString();
    }

private:
    Precedence m_precedence;
};

} // namespace

QtOwnTexts::QtOwnTexts() = default;

QtOwnTexts::~QtOwnTexts()
{
    removeAll();
}

QString QtOwnTexts::folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void QtOwnTexts::removeAll()
{
    for (std::unique_ptr<QTranslator> *translator : {&m_terms, &m_qt, &m_catalogue}) {
        if (*translator) {
            QCoreApplication::removeTranslator(translator->get());
            translator->reset();
        }
    }
}

bool QtOwnTexts::follow(int language)
{
    removeAll();
    const QString code = language == 1 ? QStringLiteral("sv")
        : language == 2                ? QStringLiteral("de")
                                       : QString();
    if (code.isEmpty())
        return false;

    // The translator installed last is asked first: the program's own terms,
    // then Qt's own texts, then the catalogue's words for what Qt's own lacks.
    m_catalogue = std::make_unique<CatalogueTranslator>(Precedence::FillsGaps);
    QCoreApplication::installTranslator(m_catalogue.get());

    // Qt's texts are kept per module (qtbase_de); for some languages only the
    // older catalogue of all modules in one (qt_sv) exists.
    auto translator = std::make_unique<QTranslator>();
    const bool loaded = (translator->load(QStringLiteral("qtbase_") + code, folder())
                         || translator->load(QStringLiteral("qt_") + code, folder()))
        && QCoreApplication::installTranslator(translator.get());
    if (loaded)
        m_qt = std::move(translator);
    m_terms = std::make_unique<CatalogueTranslator>(Precedence::Wins);
    QCoreApplication::installTranslator(m_terms.get());
    return loaded;
}
