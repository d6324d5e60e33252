#include <QTest>

class TestSnabberCli : public QObject
{
    Q_OBJECT
};

QTEST_APPLESS_MAIN(TestSnabberCli)

#include "tst_snabbercli.moc"
