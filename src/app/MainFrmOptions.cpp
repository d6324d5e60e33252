#include "app/MainFrm.h"

#include "app/WindowMeasures.h"

#include "split/Convert.h"
#include "dialogs/DialogServices.h"
#include "dialogs/FileType.h"
#include "dialogs/Hint.h"
#include "dialogs/MemoryFrm.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"
#include "settings/StoredValues.h"
#include "settings/UpdReg.h"

#include <QDir>
#include <QLabel>

using namespace WindowMeasures;

void TMain::ChooseFiletypeClick()
{
    if (m_windows.fileType)
        m_windows.fileType->exec();
    // Whatever way the dialog closed, the stored ending is the one in force.
    Ending = ReadEnding(m_store);
    m_help.FillCatalogue(Ending);
    m_help.ApplyLanguage(*this);
    applyAccessibleNames();
    // Only the names change; the planned sizes stay.
    if (m_job.BigSize > 0)
        SmallFileNames->setText(m_job.PieceBase + Ending + QLatin1Char('*'));
}

void TMain::HintClick()
{
    if (!m_windows.hint)
        return;
    // Not modal; when already open it only comes forward.
    m_windows.hint->show();
    m_windows.hint->raise();
    m_windows.hint->activateWindow();
}

void TMain::AboutClick()
{
    // Each fact on a line of its own, the settings file's path on its own
    // line below its label, so that no box breaks it; the website a link.
    const auto line = [](const QString &text) { return text.toHtmlEscaped() + QStringLiteral("<br>"); };
    const QString website = QStringLiteral(SNABBER_WEBSITE);
    const QString text = QStringLiteral("<p><b>") + Msg(AboutTitleLine).arg(Msg(72), ProgramVersion).toHtmlEscaped()
                         + QStringLiteral("</b><br>") + Msg(ProgramPurpose).toHtmlEscaped()
                         + QStringLiteral("</p><p>") + line(Msg(CopyrightText))
                         + Msg(WebsiteLabel).toHtmlEscaped() + QStringLiteral("<a href=\"%1\">%1</a>").arg(website.toHtmlEscaped())
                         + QStringLiteral("</p><p>") + (Msg(LicenceLabel) + Msg(LicenceText)).toHtmlEscaped()
                         + QStringLiteral("</p><p>") + line(Msg(SettingsFileLabel).trimmed())
                         + QDir::toNativeSeparators(UpdReg::FileName()).toHtmlEscaped()
                         + QStringLiteral("</p><p>") + (Msg(QtVersionLabel) + QString::fromLatin1(qVersion())).toHtmlEscaped()
                         + QStringLiteral("</p>");
    m_dialogs.about(Help::StripFirstAmpersand(Msg(AboutCaption)), text, Msg(AboutQtButton));
}

void TMain::MemoryUsageClick()
{
    if (!m_windows.memory)
        return;
    m_windows.memory->exec();
    MaxRAM = m_windows.memory->StoredLimit;
}
