#pragma once

#include "platform/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace platform {

// The dialogs as Qt widgets, shown over the given window.
class QtDialogs final : public Dialogs
{
public:
    void setParentWindow(QWidget *window) { m_parent = window; }
    // Whom a message or input box keeps from input while it waits: the
    // whole application (the default), or only the window it belongs to,
    // so that other windows (the demo's devices) stay usable meanwhile.
    void setModality(Qt::WindowModality modality) { m_modality = modality; }

    MsgAnswer messageBox(const QString &text, const QString &title, MsgIcon icon,
                         MsgButtons buttons) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;
    QString openFileName(const QString &title, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(const QString &title, const QString &folder,
                         const QString &filter) override;
    void beep() override;

private:
    QPointer<QWidget> m_parent;
    Qt::WindowModality m_modality = Qt::ApplicationModal;
};

} // namespace platform
