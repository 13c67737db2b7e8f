/*
 * Helpers shared by the media actions: one takes the media session for a person's request and,
 * while another action holds it, shows a wait notice; the other tells the person that the medium
 * changed, so nothing was written.
 */
#include "mediasession.h"

#include "platform/dialogs.h"

MediaSession::Hold holdForUser(MediaSession &session, platform::Dialogs &dialogs)
{
    MediaSession::Hold hold = session.tryHold();
    if (!hold)
        dialogs.messageBox(QStringLiteral("Please wait: a card or I-Button is being read or "
                                          "written."),
                           QStringLiteral("Warning"), platform::MsgIcon::Information);
    // Returned even when empty, and the caller's test of it decides whether to go on.
    return hold;
}

void reportChangedMedium(platform::Dialogs &dialogs, Medium medium)
{
    const QString name
            = medium == Medium::Card ? QStringLiteral("card") : QStringLiteral("I-Button");
    dialogs.messageBox(QStringLiteral("The %1 in the reader is not the one that was read.\r\n\r\n"
                                      "Nothing was written to it.")
                               .arg(name),
                       QStringLiteral("Error"), platform::MsgIcon::Exclamation);
}
