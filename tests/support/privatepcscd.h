#pragma once

#include <QString>
#include <QTemporaryDir>

// A pcscd of the test's own, with one vpcd reader ("Private PCD 00 00" on
// port vpcdPort), that the test starts and stops at will without touching
// the pcscd other tests share. pcscd always puts its socket in /run/pcscd,
// so it runs in a mount namespace of its own where a scratch folder is
// mounted there; clients find it through PCSCLITE_CSOCK_NAME. That needs
// root and unshare(1): available() says whether this machine allows it.
class PrivatePcscd
{
public:
    static constexpr int vpcdPort = 40001;
    static constexpr const char *readerName = "Private PCD 00 00";

    PrivatePcscd();
    ~PrivatePcscd();
    PrivatePcscd(const PrivatePcscd &) = delete;
    PrivatePcscd &operator=(const PrivatePcscd &) = delete;

    // Where its clients connect; to be set in PCSCLITE_CSOCK_NAME before
    // the process makes its first PC/SC call.
    QString socketPath() const;
    static bool available();

    // Returns once the reader is listed, or false after a time-out.
    bool start();
    // Returns once the process has ended.
    bool stop();

private:
    QTemporaryDir m_dir;
    qint64 m_pid = 0;
};
