// One program at a time on a data folder, whoever holds the lock: this
// process, another one, one that was killed, or an older build that locked
// the folder with QLockFile.
#include "platform/instancelock.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::InstanceLock;
using Outcome = InstanceLock::Outcome;

class TestInstanceLock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void heldUntilUnlockedOrGone();
    void anotherProcessHoldsItUntilKilled();
    void qLockFileHolderKeepsIt();
    void unopenableFileIsNotTakenForHeld();

private:
    QTemporaryDir m_dir;
    QString lockPath() const { return m_dir.filePath(u"orvane-setup.lock"_s); }
};

void TestInstanceLock::heldUntilUnlockedOrGone()
{
    auto first = std::make_unique<InstanceLock>(lockPath());
    QCOMPARE(first->tryLock(), Outcome::Locked);
    QCOMPARE(first->tryLock(), Outcome::Locked); // still its own

    InstanceLock second(lockPath());
    QCOMPARE(second.tryLock(), Outcome::HeldElsewhere);
    first->unlock();
    QCOMPARE(second.tryLock(), Outcome::Locked);
    second.unlock();

    QCOMPARE(first->tryLock(), Outcome::Locked);
    first.reset();
    QCOMPARE(second.tryLock(), Outcome::Locked);
}

void TestInstanceLock::anotherProcessHoldsItUntilKilled()
{
    // One process, the lock taken with util-linux's flock(1) on a file it
    // keeps open while it sleeps.
    QProcess holder;
    holder.start(u"sh"_s, {u"-c"_s, u"exec 9>\"$0\" && flock 9 && echo held && exec sleep 60"_s,
                           lockPath()});
    QVERIFY(holder.waitForStarted());
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readAllStandardOutput(), "held\n"_ba);

    InstanceLock lock(lockPath());
    QCOMPARE(lock.tryLock(), Outcome::HeldElsewhere);

    // Killed without a chance to clean up: nothing stale is left behind.
    holder.kill();
    QVERIFY(holder.waitForFinished());
    QCOMPARE(lock.tryLock(), Outcome::Locked);
}

void TestInstanceLock::qLockFileHolderKeepsIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"orvane-setup.lock"_s);
    QLockFile older(path);
    QVERIFY(older.tryLock(0));
    InstanceLock lock(path);
    QCOMPARE(lock.tryLock(), Outcome::HeldElsewhere);
}

void TestInstanceLock::unopenableFileIsNotTakenForHeld()
{
    InstanceLock inMissingFolder(m_dir.filePath(u"gone/orvane-setup.lock"_s));
    QCOMPARE(inMissingFolder.tryLock(), Outcome::CannotOpen);
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
