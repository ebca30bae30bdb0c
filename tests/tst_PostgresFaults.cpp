// Replaces databases on a server, stops on the way and loses the server: the former tables stay,
// nothing is left behind, and no message has a password.
#include "DataErrorOf.h"
#include "DataRows.h"
#include "PostgresBuilds.h"

#include <tessel_data/CSProTextSource.h>
#include <tessel_data/DatabaseBuilder.h>
#include <tessel_data/PostgresTarget.h>

#include <QtTest>

using namespace tessel;

namespace {

// A build that a test carries out step by step.
class Steps {
public:
    Steps(const QString& dictionary, const QStringList& data, const PostgresOptions& options)
        : source(DataDictionary::fromFile(dictionary), data)
        , target(options)
    {
    }

    bool build(const DataProgress& progress = {})
    {
        return buildDatabase(source, target, BuildOptions(), report, progress);
    }

    CSProTextSource source;
    PostgresTarget target;
    BuildReport report;
};

} // namespace

class tst_PostgresFaults : public QObject, private PostgresBuilds {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void replaces();
    void formerStaysInUse();
    void stopped_data();
    void stopped();
    void stoppedWhileWaiting();
    void limitsOfTheServer();
    void twoBuilds();
    void lostConnection();
    void lostServer();
    void noServer();
    void otherEncoding();
    void passwords();
    void wrongUsage();
    void plan();

private:
    // Reads the former tables in a transaction that stays open until letGo(), or for two minutes.
    void beginReading(QProcess& reader) const
    {
        reader.start("psql", { "-qAtX", m_server.connection() });
        QVERIFY(reader.waitForStarted());
        reader.write(
            "BEGIN; SELECT count(*) FROM b.person;\n\\warn begun\nSELECT pg_sleep(120);\n");
        reader.closeWriteChannel(); // it ends when it has slept
        reader.setReadChannel(QProcess::StandardError);
        QTRY_VERIFY(reader.peek(100).contains("begun"));
    }
    void letGo() const
    {
        ask("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE wait_event = 'PgSleep';");
    }
    // Asked between the answers of the server. Only when it is silent it is worth another question.
    bool isBuildWaiting(QElapsedTimer& sinceLast) const
    {
        constexpr int silence = 80; // milliseconds
        const bool isSilent = sinceLast.isValid() && sinceLast.hasExpired(silence);
        sinceLast.start();
        return isSilent
            && ask("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'tessel' AND "
                   "wait_event_type = 'Lock';")
            == "1";
    }
    PostgresOptions options(bool replaces = false) const
    {
        return { m_server.connection(), QStringLiteral("b"), replaces };
    }
};

void tst_PostgresFaults::initTestCase()
{
    const QString missing = m_server.start();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void tst_PostgresFaults::init()
{
    QCOMPARE(ask("SET client_min_messages = error; DROP SCHEMA IF EXISTS b, other CASCADE;"),
        QByteArray());
}

void tst_PostgresFaults::replaces()
{
    QCOMPARE(build({ m_dictionary, m_data }).status, 0);
    const QByteArray before = state();
    const Outcome refused = build({ m_dictionary, m_data });
    QCOMPARE(refused.status, 1);
    QVERIFY2(
        refused.errors.contains("give --overwrite to replace them"), refused.errors.constData());
    QCOMPARE(state(), before);
    // A smaller build leaves nothing of the larger one.
    const QString dictionary = writeFile(m_folder, "survey.dcf", surveyDictionary());
    const QString data = writeFile(m_folder, "small.dat", "20101 30ab\n");
    QCOMPARE(build({ dictionary, data }, { "--overwrite" }).status, 0);
    QCOMPARE(ask("SELECT count(*) FROM b.person;"), QByteArray("1"));
    QVERIFY(!state().contains("livestock"));
    QCOMPARE(build({ m_dictionary, m_data }, { "--overwrite" }).status, 0);
    QCOMPARE(state(), before);
}

void tst_PostgresFaults::formerStaysInUse()
{
    QCOMPARE(build({ m_dictionary, m_data }).status, 0);
    const QString data = writeFile(m_folder, "half.dat", readFile(m_data).left(200'000));
    Steps steps(m_dictionary, { data }, options(true));
    QByteArrayList seen;
    QVERIFY(steps.build([&](qint64, qint64) {
        seen.append(
            m_server.ask("SET lock_timeout = 1; SELECT count(*) FROM b.person;").output.trimmed());
        return true;
    }));
    QCOMPARE(seen.first(), QByteArray("4299"));
    // In the last moment, when the tables change places, others wait.
    for (const QByteArray& count : qAsConst(seen))
        QVERIFY2(count == "4299" || count.isEmpty(), count.constData());
    QVERIFY(ask("SELECT count(*) FROM b.person;").toInt() < 4299);
}

void tst_PostgresFaults::stopped_data()
{
    QTest::addColumn<int>("calls");
    QTest::newRow("at once") << 1;
    QTest::newRow("at the end") << 5;
    QTest::newRow("while indexes are made") << 30;
}

void tst_PostgresFaults::stopped()
{
    QFETCH(int, calls);
    QCOMPARE(build({ m_dictionary, m_data }).status, 0);
    const QByteArray before = state();
    Steps steps(m_dictionary, { m_data }, options(true));
    int called = 0;
    QVERIFY(!steps.build([&](qint64, qint64) { return ++called < calls; }));
    QCOMPARE(called, calls);
    QCOMPARE(state(), before);
    // The lock is free again.
    QCOMPARE(build({ m_dictionary, m_data }, { "--overwrite" }).status, 0);
}

// For those who read the former tables.
void tst_PostgresFaults::stoppedWhileWaiting()
{
    QCOMPARE(build({ m_dictionary, m_data }).status, 0);
    const QByteArray before = state();
    QProcess reader;
    beginReading(reader);
    Steps steps(m_dictionary, { m_data }, options(true));
    QElapsedTimer sinceLast;
    QVERIFY(!steps.build([&](qint64, qint64) { return !isBuildWaiting(sinceLast); }));
    letGo();
    QVERIFY(reader.waitForFinished());
    QCOMPARE(state(), before);
}

// Limits that the server sets to others do not end a build, which may take hours.
void tst_PostgresFaults::limitsOfTheServer()
{
    constexpr int longer = 3000; // milliseconds
    QCOMPARE(build({ m_dictionary, m_data }).status, 0);
    QProcess reader;
    beginReading(reader);
    const QString connection = withSettings({ "statement_timeout=2000", "lock_timeout=2000",
        "idle_in_transaction_session_timeout=2000" });
    Steps steps(m_dictionary, { m_data }, { connection, QStringLiteral("b"), true });
    QElapsedTimer sinceLast;
    QElapsedTimer waiting;
    bool isFirst = true;
    QVERIFY(steps.build([&](qint64, qint64) {
        if (isFirst)
            QTest::qSleep(longer);
        isFirst = false;
        if (!waiting.isValid() && isBuildWaiting(sinceLast))
            waiting.start();
        if (waiting.isValid() && waiting.hasExpired(longer))
            letGo();
        return true;
    }));
    QVERIFY(waiting.isValid());
    QVERIFY(reader.waitForFinished());
}

void tst_PostgresFaults::twoBuilds()
{
    PostgresTarget first(options());
    PlanOptions planOptions;
    planOptions.dialect = SqlDialect::PostgreSql;
    const DatabasePlan plan(DataDictionary::fromFile(m_dictionary), planOptions);
    first.begin(plan);
    const Outcome second = build({ m_dictionary, m_data });
    QCOMPARE(second.status, 1);
    QVERIFY2(second.errors.contains("another build into schema \"b\" is at work"),
        second.errors.constData());
    QCOMPARE(build({ m_dictionary, m_data }, { "--schema", "other" }).status, 0);
    first.abandon();
    QCOMPARE(build({ m_dictionary, m_data }).status, 0);
}

void tst_PostgresFaults::lostConnection()
{
    QCOMPARE(build({ m_dictionary, m_data }).status, 0);
    const QByteArray before = state();
    Steps steps(m_dictionary, { m_data }, options(true));
    const QString error = dataErrorOf([&] {
        steps.build([&](qint64, qint64) {
            ask("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
                "'tessel';");
            return true;
        });
    });
    QVERIFY2(error.contains("the connection to the server was lost"), qPrintable(error));
    QVERIFY2(error.contains("administrator command"), qPrintable(error));
    QCOMPARE(state(), before);
}

void tst_PostgresFaults::lostServer()
{
    QCOMPARE(build({ m_dictionary, m_data }).status, 0);
    const QByteArray before = state();
    Steps steps(m_dictionary, { m_data }, options(true));
    const QString error = dataErrorOf([&] {
        steps.build([&](qint64, qint64) {
            m_server.stop();
            return true;
        });
    });
    QVERIFY2(error.contains("the connection to the server was lost"), qPrintable(error));
    QVERIFY(m_server.resume());
    QCOMPARE(state(), before);
}

void tst_PostgresFaults::noServer()
{
    const Outcome outcome = runTessel({ "build", m_dictionary, m_data, "--to",
        "postgresql://me:secret@/x?host=" + m_folder.path() });
    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.errors.contains("cannot be reached: "), outcome.errors.constData());
    QVERIFY(!outcome.errors.contains("secret"));
    // Nor where the server's library repeats it.
    for (const char* keyword : { "password", "sslpassword" }) {
        const Outcome repeated = runTessel({ "build", m_dictionary, m_data, "--to",
            "postgresql:///x?host=" + m_folder.path() + "/hidden&" + keyword + "=hidden" });
        QCOMPARE(repeated.status, 1);
        QVERIFY2(repeated.errors.contains("/***/"), repeated.errors.constData());
    }
}

void tst_PostgresFaults::otherEncoding()
{
    QCOMPARE(ask("CREATE DATABASE latin ENCODING 'LATIN1' TEMPLATE template0 LOCALE 'C';"),
        QByteArray());
    const Outcome outcome =
        runTessel({ "build", m_dictionary, m_data, "--to", m_server.connection("latin") });
    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.errors.contains("the texts of the database are LATIN1"),
        outcome.errors.constData());
}

void tst_PostgresFaults::passwords()
{
    QCOMPARE(ask("SET client_min_messages = error; DROP ROLE IF EXISTS keeper; CREATE ROLE keeper "
                 "SUPERUSER LOGIN PASSWORD 'se cret';"),
        QByteArray());
    QVERIFY(m_server.askForPassword("keeper"));
    const QString right = m_server.connection("postgres", "keeper:se%20cret");
    const QString inQuery = m_server.connection("postgres", "keeper") + "&password=se%20cret";
    for (const QStringList& to :
        { QStringList { "--to", right }, QStringList { "--to=" + inQuery, "--overwrite" } }) {
        const Outcome outcome =
            runTessel(QStringList { "build", m_dictionary, m_data, "--schema", "b" } + to);
        QVERIFY2(outcome.status == 0, outcome.errors.constData());
        QVERIFY(outcome.output.contains("postgresql://keeper@/postgres?host="));
        QVERIFY(!(outcome.output + outcome.errors).contains("cret"));
        const QByteArray kept = ask("SELECT * FROM b.tessel_builds;");
        QVERIFY2(kept.contains("postgresql://keeper@/postgres"), kept.constData());
        QVERIFY2(!kept.contains("cret"), kept.constData());
    }
    const QString wrong = m_server.connection("postgres", "keeper:wrongpass");
    const Outcome outcome = runTessel({ "build", m_dictionary, m_data, "--to", wrong });
    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.errors.contains("password authentication failed"), outcome.errors.constData());
    QVERIFY(!outcome.errors.contains("wrongpass"));
}

void tst_PostgresFaults::wrongUsage()
{
    for (const char* target : { "postgresql://me:hidden@[host/x",
             "postgresql://me:hidden@h/x?y=hidden", "postgresql://me:%zzhidden@h/x",
             "mysql://me:hidden@h/x", "host=h dbname=x password=hidden", " password = hidden",
             "password=hidden", "postgresql://me:hid@hidden@h/x", "postgresql://me:h/hidden@h/x",
             "postgresql://me:5432/hidden@h/x", "postgresql://me:hidden/x",
             "postgresql://me@h%40hidden/x" }) {
        const Outcome outcome = runTessel({ "build", m_dictionary, m_data, "--to", target });
        QCOMPARE(outcome.status, 2);
        QVERIFY2(!outcome.errors.contains("hidden"), outcome.errors.constData());
    }
    const Outcome unknown =
        runTessel({ "build", m_dictionary, m_data, "--to", "postgresql://h/x?y=1" });
    QVERIFY2(unknown.errors.contains("\"y\""), unknown.errors.constData());
    const Outcome file =
        runTessel({ "build", m_dictionary, m_data, "--to", "x.sqlite", "--schema", "b" });
    QCOMPARE(file.status, 2);
    QVERIFY2(file.errors.contains("--schema goes with"), file.errors.constData());
}

// Without a server.
void tst_PostgresFaults::plan()
{
    const Outcome outcome =
        runTessel({ "build", m_dictionary, m_data, "--plan", "--to", "postgresql://nowhere/x" });
    QVERIFY2(outcome.status == 0, outcome.errors.constData());
    QVERIFY(outcome.output.contains("  PERSON_WEIGHT NUMERIC"));
    QVERIFY(!outcome.output.contains("NUMERIC("));
}

QTEST_GUILESS_MAIN(tst_PostgresFaults)
#include "tst_PostgresFaults.moc"
