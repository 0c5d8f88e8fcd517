// The server's stores: the file and its schema, routes saved and switched over
// the wire and read back by a new server, what a save does to live checking,
// the layer tree, the seed's guard.
#include "testsupport/ServerHarness.h"
#include "testsupport/TreeBuilders.h"

#include "EventStore.h"
#include "LayerStore.h"
#include "LiveChecker.h"
#include "NodeForest.h"
#include "RuleStore.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "SqliteImport.h"
#include "StoreLimits.h"
#include "TrackedObjectStore.h"
#include "UnitStatusStore.h"
#include "UnitTrackStore.h"

#include "wire/LiveMessages.h"
#include "wire/RequestFailure.h"
#include "wire/UnitMessages.h"

#include <QFile>
#include <QLockFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <climits>

namespace {

constexpr int GroupNode = 1, NodeA = 2, NodeB = 3;
const auto opened = ServerHarness::opened;
enum ObjectType { IconText = 1, Line = 2, Polygone = 3, Circle = 4 };

// t: in, out, in ahead, in behind, out ahead, out behind.
SectionRecord *section(int id, const QString &name, const QList<int> &objects,
                       const QList<int> &t = {}, bool msgIn = true, bool msgOut = true)
{
    return new SectionRecord{id,         name,       objects,    t.value(0), t.value(1), 0,
                             t.value(2), t.value(3), t.value(4), t.value(5), msgIn,      msgOut,
                             false,      0};
}

QByteArray wire(const RouteRecord &route)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    RouteMessages::writeRoute(opened(out), route);
    return bytes;
}

// f: check on, time type, check time, the fifth field.
QByteArray route(int id, const QList<SectionRecord *> &sections, const QList<int> &objects = {},
                 const QList<qint64> &f = {0, 1, 0, 0})
{
    RouteRecord r(id);
    r.sections = sections, r.objects = objects;
    r.checkOn = int(f[0]), r.checkTimeType = int(f[1]), r.checkTime = uint(f[2]);
    r.fifthField = int(f[3]);
    return wire(r);
}

std::unique_ptr<RouteRecord> routeFrom(const QByteArray &wire)
{
    QDataStream in(wire);
    return std::unique_ptr<RouteRecord>(RouteMessages::readRoute(opened(in)));
}

QString scalar(const Database &db, const QString &sql)
{
    QSqlQuery query(db.connection());
    return query.exec(sql) && query.next() ? query.value(0).toString() : QStringLiteral("-");
}

// The first column of every row, joined as SQLite's group_concat would.
QString joined(const Database &db, const QString &sql, const QString &separator = ",")
{
    QSqlQuery query(db.connection());
    if (!query.exec(sql))
        return QStringLiteral("-");
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values.join(separator);
}

// A line a row in key order, each value with its column ("NULL", bytes in hex).
QString tableRows(const Database &db, const QString &table)
{
    QSqlQuery query(db.connection());
    QString rows;
    for (query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(table));
         query.next(); rows += '\n') {
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant v = query.value(i);
            rows += query.record().fieldName(i) + '=' + (v.isNull() ? QStringLiteral("NULL")
                    : v.type() == QVariant::ByteArray ? QString(v.toByteArray().toHex())
                                                      : v.toString()) + ',';
        }
    }
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(RouteRecord)

class TestServerStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { h.reset(); }
    void address_data();
    void address();
    void schema_data();
    void schema();
    void fixRoutes_data();
    void fixRoutes();
    void savedTwice();
    void failedChanges_data();
    void failedChanges();
    void saveOffTheLoop();
    void treeTally();
    void checkMode();
    void liveSave_data();
    void liveSave();
    void checkingAfterRestart_data();
    void checkingAfterRestart();
    void layerTree();
    void ruleTree();
    void deepChainCut();
    void reseed();
    void unitCommands_data();
    void unitCommands();
    void ruleTreeLimit();
    void importSqlite_data();
    void importSqlite();

private:
    QMap<int, QByteArray> routes(); // every stored route's wire form by its id
    void store(const QByteArray &wire)
    {
        QVERIFY(RuleStore(h->server->database()).storeRoute(*routeFrom(wire)));
    }
    QList<QByteArray> trees()
    {
        return {h->fetch("Get_tree_rulecheck"), h->fetch("Get_tree_graphobj"),
                h->fetch("Get_tree_objects")};
    }

    std::unique_ptr<ServerHarness> h;
};

void TestServerStore::init()
{
    h = std::make_unique<ServerHarness>();
    QCOMPARE(h->start(), QString());
    RuleStore rules(h->server->database());
    QCOMPARE(rules.addNode(0, QStringLiteral("Group"), 3, 0), GroupNode);
    QCOMPARE(rules.addNode(GroupNode, QStringLiteral("Route A"), 3, 0), NodeA);
    QCOMPARE(rules.addNode(GroupNode, QStringLiteral("Route B"), 3, 1), NodeB);
}

QMap<int, QByteArray> TestServerStore::routes()
{
    bool ok = false;
    QMap<int, QByteArray> result;
    for (const RuleStore::NamedRoute &named : RuleStore(h->server->database()).routes(&ok))
        result[named.route->id] = wire(*named.route);
    return ok ? result : QMap<int, QByteArray>();
}

void TestServerStore::address_data()
{
    QTest::addColumn<QString>("text"); // as --db gives it
    // "file NAME", or backend, user, password, host, port, database, options
    // and the address as shown; or the refusal's words.
    QTest::addColumn<QString>("read");

    QTest::newRow("a file") << "routes.sqlite" << "file routes.sqlite";
    QTest::newRow("a database server")
        << "postgresql://ops@db.example:5433/routes"
        << "pg ops||db.example|5433|routes|| postgresql://ops@db.example:5433/routes";
    QTest::newRow("postgres://, percent-decoded, sslmode; the password never shown")
        << "postgres://ops:p%40ss%2Fw@10.0.0.5/route%20s?sslmode=require"
        << "pg ops|p@ss/w|10.0.0.5|-1|route s|sslmode=require| postgresql://ops@10.0.0.5/route s";
    QTest::newRow("an IPv6 host") << "postgresql://ops@[::1]:5432/routes"
                                  << "pg ops||::1|5432|routes|| postgresql://ops@[::1]:5432/routes";
    QTest::newRow("no database named") << "postgresql://ops@host/" << "names no database";
    QTest::newRow("an sslmode libpq does not know")
        << "postgresql://ops@host/routes?sslmode=bogus" << "sslmode is one of";
    QTest::newRow("another option") << "postgresql://ops@host/routes?application_name=x"
                                    << "unknown option \"application_name\"";
    QTest::newRow("another database's scheme") << "mysql://ops@host/routes"
                                               << "not a database this program knows";
    QTest::newRow("a file URL") << "file:///tmp/routes.sqlite"
                                << "not a database this program knows";
    QTest::newRow("nothing") << "" << "no file named";
}

// What --db names, and what the server's options make of it: a refusal is a
// usage error (exit 2), never a file of that name.
void TestServerStore::address()
{
    QFETCH(QString, text);
    QFETCH(QString, read);

    QString error;
    const std::optional<DatabaseAddress> address = DatabaseAddress::parse(text, &error);
    QString seen = error;
    if (address && address->isFile())
        seen = "file " + address->databaseName();
    else if (address)
        seen = QStringList{"pg " + address->user(), address->password(), address->host(),
                           QString::number(address->port()), address->databaseName(),
                           address->options(), " " + address->shown()}
                   .join('|');
    QVERIFY2(seen.contains(read), qPrintable(seen));
    QVERIFY(!address || !address->shown().contains("p@ss"));
    ServerOptions options;
    QString message;
    const QStringList arguments{"opercheck-server", "--db", text};
    QCOMPARE(ServerOptions::parse(arguments, &options, &message) == ServerOptions::Parse::Error,
             !address);
}

void TestServerStore::schema_data()
{
    QTest::addColumn<QString>("file");      // "plain.txt" holds no database
    QTest::addColumn<int>("storedVersion"); // set before opening again; 0: none

    QTest::newRow("new file") << "other.sqlite" << 0;
    QTest::newRow("latest: nothing re-run") << "other.sqlite" << Schema::latestVersion();
    QTest::newRow("first version: the events table added") << "other.sqlite" << 1;
    QTest::newRow("second version: the units' devices added") << "other.sqlite" << 2;
    QTest::newRow("third version: shared checking's tables added") << "other.sqlite" << 3;
    QTest::newRow("newer version: refused") << "other.sqlite" << Schema::latestVersion() + 1;
    QTest::newRow("not a database: refused") << "plain.txt" << 0;
}

// A second file beside the server's, which stays open and untouched.
void TestServerStore::schema()
{
    QFETCH(QString, file);
    QFETCH(int, storedVersion);

    QFile plain(h->dir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write(QByteArray(4096, 'x')) == 4096);
    plain.close();
    bool refused = file.startsWith(QLatin1String("plain"));
    if (refused && TestDatabase::onPostgres())
        QSKIP("a file that holds no database is SQLite's");
    TestDatabase other(h->dir.filePath(file));
    const QString path = other.where();
    Database db;
    QString error;
    QCOMPARE(db.open(path, &error), !refused);
    if (storedVersion) {
        QVERIFY(RuleStore(db).addNode(0, QStringLiteral("kept"), 1, 0));
        QVERIFY(TrackedObjectStore(db).add(0, "car", TrackedObjectStore::Kind::Unit, 0));
        for (const char *drop : {"TABLE unit_tracks", "TABLE server_instances",
                                 "INDEX check_events_once"})
            QVERIFY(storedVersion > 3 || db.exec(QStringLiteral("DROP %1").arg(drop)));
        QVERIFY(storedVersion > 3 || db.exec("ALTER TABLE check_events DROP COLUMN round_start"));
        QVERIFY(storedVersion != 1 || db.exec(QStringLiteral("DROP TABLE check_events")));
        for (const char *drop : {"TABLE unit_status", "INDEX tracked_objects_device"})
            QVERIFY(storedVersion > 2 || db.exec(QStringLiteral("DROP %1").arg(drop)));
        for (const char *column : {"device_id", "device_key"})
            QVERIFY(storedVersion > 2 || db.exec(QStringLiteral(
                        "ALTER TABLE tracked_objects DROP COLUMN %1").arg(column)));
        for (const QString &statement :
             SqlDialect::of(db.connection()).setSchemaVersion(storedVersion))
            QVERIFY(db.exec(statement));
        db.close();
        refused = storedVersion > Schema::latestVersion();
        QCOMPARE(db.open(path, &error), !refused);
        QVERIFY(!refused || error.contains(QLatin1String("schema version")));
    }
    QVERIFY(refused != db.isOpen() && refused != error.isEmpty());
    if (!refused) {
        QCOMPARE(joined(db, "SELECT name FROM rule_nodes")
                     + joined(db, "SELECT name || COALESCE(device_id, '-') FROM tracked_objects"),
                 QString(storedVersion ? "keptcar-" : ""));
        QCOMPARE(db.schemaVersion(), Schema::latestVersion());
        QStringList tables = SqlDialect::of(db.connection()).tables(db.connection());
        tables.removeOne("schema_version"); // PostgreSQL's record of the version
        QCOMPARE(tables.size(), 12);
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM check_events"), QString("0"));
        if (!TestDatabase::onPostgres()) {
            QCOMPARE(scalar(db, "PRAGMA journal_mode") + scalar(db, "PRAGMA foreign_keys"),
                     QString("wal1"));
        }
    }
    db.close();
    QVERIFY(!QSqlDatabase::contains(db.connectionName()));
    QVERIFY(RuleStore(h->server->database()).nodeExists(NodeB));
}

void TestServerStore::fixRoutes_data()
{
    QTest::addColumn<int>("lead"); // -1: no entry
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<QString>("after"); // routes left: "A" as it was, "A'" as the entry, "B"

    using Ids = QList<int>;
    const QByteArray usual = route(NodeA, {section(5, "new", {4, 4}, {10, 20, 1, 2, 3, 4}, false)},
                                   {7, 8}, {0, 4, 0, 3});
    QTest::newRow("lead 0 updates the route of its id") << 0 << usual << Ids{} << "A' B";
    QTest::newRow("lead node id replaces; extreme values") << NodeA << route(-NodeB,
        {section(INT_MAX, "x", {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN, INT_MIN, -1, INT_MAX}),
         section(1, "Überführung – Mühlenstraße 北", {}, {-30000, -30600}, true, false)},
        {INT_MIN, 0, INT_MAX}, {INT_MAX, INT_MIN, 0xFFFFFFFFu, INT_MIN}) << Ids{} << "A' B";
    QTest::newRow("sections without shapes") << 0
        << route(NodeA, {section(1, "bare", {}), section(2, "", {})}) << Ids{} << "A' B";
    QList<SectionRecord *> many; // more rows than one statement of each table takes
    for (int i = 1; i <= 300; ++i)
        many << section(i, QString::number(i), {i, i + 1, i + 2});
    QTest::newRow("sections and shapes over several statements") << 0
        << route(NodeA, many, QVector<int>(700, 3).toList()) << Ids{} << "A' B";
    QTest::newRow("lead 0, node without a route: skipped") << 0 << route(1, {}) << Ids{} << "A B";
    QTest::newRow("lead naming no node: skipped") << 999 << route(999, {}) << Ids{} << "A B";
    QTest::newRow("delete one of two") << -1 << QByteArray() << Ids{NodeA} << "B";
    QTest::newRow("delete both, a node without a route and an unknown id")
        << -1 << QByteArray() << Ids{NodeA, NodeB, GroupNode, 999} << "";
    QTest::newRow("saved and deleted in one body") << NodeA << usual << Ids{NodeA} << "B";
}

// The acknowledgement goes to the saver alone, the others hear of the change;
// a new server on the file reads what was saved.
void TestServerStore::fixRoutes()
{
    QFETCH(int, lead);
    QFETCH(QByteArray, entry);
    QFETCH(QList<int>, deleted);
    QFETCH(QString, after);

    const QByteArray a = route(NodeA, {section(1, "old", {1}, {1, 2}), section(2, "old 2", {})},
                               {20}, {1, 1, 9, 0});
    const QByteArray b = route(NodeB, {section(1, "b", {3}, {5, 6})});
    store(a);
    store(b);
    std::unique_ptr<RouteRecord> expected = routeFrom(after.contains("A'") ? entry : a);
    expected->id = NodeA;
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    if (lead >= 0)
        RouteMessages::writeSaveEntry(opened(out), lead, *routeFrom(entry));
    RouteMessages::writeSaveEnd(opened(out), QSet<int>(deleted.cbegin(), deleted.cend()));
    if (lead >= 0 && after == "A B")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Fix_routes: no .* (1|999) "));
    FrameClient *watcher = h->connect();
    QVERIFY(watcher);
    QSignalSpy watched(watcher, &FrameClient::replyReceived);
    QCOMPARE(h->exchange(h->connect(), "Fix_routes", body),
             ServerHarness::Reply("Fix_routes", QByteArray()));
    QVERIFY(h->answers(watcher));
    QCOMPARE(watched.size(), 2);
    QCOMPARE(watched.first().first().toByteArray(), QByteArray("Rule_tree_changed"));

    QCOMPARE(h->start(), QString());
    const QMap<int, QByteArray> stored = routes();
    QCOMPARE(stored.value(NodeA), after.contains('A') ? wire(*expected) : QByteArray());
    QCOMPARE(stored.value(NodeB), after.contains('B') ? b : QByteArray());
    QCOMPARE(stored.size(), after.count(' ') + int(!after.isEmpty()));
    QVERIFY(h->fetch("Get_tree_rulecheck").contains(stored.value(NodeA)));
}

// A node's new route, then an edit of it, in one body: the edit replaces it.
void TestServerStore::savedTwice()
{
    const QByteArray first = route(GroupNode, {section(1, "first", {1})});
    const QByteArray second = route(GroupNode, {section(2, "second", {2, 3})}, {9});
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    RouteMessages::writeSaveEntry(opened(out), GroupNode, *routeFrom(first));
    RouteMessages::writeSaveEntry(opened(out), 0, *routeFrom(second));
    RouteMessages::writeSaveEnd(opened(out), {});
    QCOMPARE(h->exchange(h->connect(), "Fix_routes", body),
             ServerHarness::Reply("Fix_routes", QByteArray()));
    QCOMPARE(routes().value(GroupNode), second);
}

void TestServerStore::failedChanges_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QList<RouteRecord>>("saved"); // or the routes switched on
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason"); // words of it

    const auto routeOf = [](int id, int sections, int shapes, int units, int nameLength = 0) {
        RouteRecord r(id);
        for (int i = 0; i < sections; ++i) {
            r.sections << section(i + 1, QString(nameLength, QChar('n')),
                                  QVector<int>(shapes, 7).toList());
        }
        r.objects = QVector<int>(units, 9).toList();
        return r;
    };
    using Routes = QList<RouteRecord>;
    const auto row = [](const char *name, const char *setup, const char *command, Routes saved,
                        int code, const char *reason) {
        QTest::newRow(name) << QString(setup) << QByteArray(command) << saved << code
                            << QString(reason);
    };
    const Routes small{routeOf(NodeA, 2, 3, 4)};
    row("10,001 units", "", "Fix_routes", small + Routes{routeOf(NodeB, 1, 1, 10001)}, 4,
        "10001 units");
    row("1,001 sections", "", "Fix_routes", {routeOf(NodeA, 1001, 0, 0)}, 4, "1001 sections");
    row("1,001 shapes", "", "Fix_routes", {routeOf(NodeA, 3, 1001, 0)}, 4, "1001 shapes");
    row("257 characters", "", "Fix_routes", {routeOf(NodeA, 1, 0, 0, 257)}, 4, "257 characters");
    row("a route at every limit a full tree has no room for", "full tree", "Fix_routes",
        {routeOf(NodeA, 1000, 1000, 10000)}, 4,
        "rule tree would take 3\\d\\.\\d MiB, more than the 32 MiB");
    row("read-only server, save", "read-only", "Fix_routes", small, 1, "--read-only");
    row("read-only server, switch", "read-only", "Set_check_mode", small, 1, "--read-only");
    row("locked by another program, save", "locked", "Fix_routes", small, 2, "lock");
    row("locked by another program, switch", "locked", "Set_check_mode", small, 2, "lock");
    row("disk full", "full", "Fix_routes", {routeOf(NodeA, 50, 200, 1000)}, 3, "full");
}

// A change the server cannot make earns "Request_failed" with why, changes
// nothing, and leaves the tree loadable; the sender is still served.
void TestServerStore::failedChanges()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, command);
    QFETCH(QList<RouteRecord>, saved);
    QFETCH(int, code);
    QFETCH(QString, reason);

    store(route(NodeA, {section(1, "kept", {1})}));
    if (setup == "full tree") { // a host tool's long name fills it
        const qint64 room = StoreLimits::MaxTreeBytes - h->fetch("Get_tree_rulecheck").size();
        RuleStore(h->server->database()).addNode(0, QString(int(room - 37) / 2, 'x'), 3, 1);
    }
    const QByteArray tree = h->fetch("Get_tree_rulecheck");
    if (setup == "full" && TestDatabase::onPostgres())
        QSKIP("a database server's size is capped on the server");
    ServerOptions options;
    options.readOnly = setup == "read-only";
    if (setup == "full")
        options.maxDatabaseBytes = QFileInfo(h->server->database().path()).size();
    QCOMPARE(h->start(options), QString());
    QString error;
    Database other;
    QVERIFY(other.openChecked(h->store.where(), &error));
    QSqlQuery holder(other.connection());
    if (setup == "locked" && TestDatabase::onPostgres()) {
        QVERIFY(holder.exec("BEGIN"));
        QVERIFY(holder.exec("LOCK TABLE routes, rule_nodes IN EXCLUSIVE MODE"));
    } else if (setup == "locked") {
        QVERIFY(holder.exec("BEGIN IMMEDIATE"));
        QVERIFY(holder.exec("UPDATE rule_nodes SET name = 'held' WHERE id = 1"));
    }

    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    QList<int> ids;
    for (const RouteRecord &r : saved)
        RouteMessages::writeSaveEntry(opened(out), r.id, r), ids << r.id;
    RouteMessages::writeSaveEnd(opened(out), {});
    if (command == "Set_check_mode")
        body = RouteMessages::checkModeRequest(1, ids);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(command + " failed"));
    FrameClient *client = h->connect();
    const ServerHarness::Reply reply = h->exchange(client, command, body);
    QCOMPARE(reply.first, QByteArray("Request_failed"));
    const std::optional<RequestFailure> failure = RequestFailure::read(reply.second);
    QVERIFY(failure && failure->command == command);
    QCOMPARE(int(failure->code), code);
    QVERIFY2(QRegularExpression(reason).match(failure->reason).hasMatch(),
             qPrintable(failure->reason));
    holder = QSqlQuery(); // ends the other program's transaction
    other.close();
    QVERIFY(h->answers(client));
    QCOMPARE(h->exchange(client, "Get_tree_rulecheck").second, tree);
}

// A large save is written while everyone else is served; its sender's next
// request waits for it and sees it.
void TestServerStore::saveOffTheLoop()
{
    RouteRecord large(NodeA);
    for (int i = 0; i < 1000; ++i)
        large.sections << section(i + 1, "s", QVector<int>(400, i).toList());
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    RouteMessages::writeSaveEntry(opened(out), NodeA, large);
    RouteMessages::writeSaveEnd(opened(out), {});
    FrameClient *saver = h->connect(), *other = h->connect();
    QVERIFY(saver && other);
    QSignalSpy saved(saver, &FrameClient::replyReceived);
    saver->send("Fix_routes", body);
    saver->send("Get_tree_rulecheck");
    QTRY_VERIFY(saver->socket()->bytesToWrite() == 0);
    QCOMPARE(h->exchange(other, "Get_tree_objects").first, QByteArray("Get_tree_objects"));
    QVERIFY2(saved.isEmpty(), "the other client waited for the save");
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 2, ServerHarness::Timeout);
    QCOMPARE(saved.at(0).at(0).toByteArray(), QByteArray("Fix_routes"));
    QVERIFY(saved.at(1).at(1).toByteArray().contains(wire(large)));
}

void TestServerStore::checkingAfterRestart_data()
{
    // Reports as seconds after the check-on time, "i" inside the zone, "o" out.
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("damaged"); // the stored track no longer reads
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("events"); // entry times, as recorded
    QTest::addColumn<int>("entry");      // the entry checking shows after; -1: none

    QTest::newRow("entered before: judged from the kept reports, recorded once")
        << "100o 110i 120i" << false << "130i" << 2 << "110" << 110;
    QTest::newRow("half confirmed before: the kept report dates the entry")
        << "100o 110i" << false << "120i" << 2 << "110" << 110;
    QTest::newRow("left before: the exit stays judged") << "100o 110i 120i 130o 140o" << false
                                                        << "150o" << 2 << "110" << 110;
    QString long_ = "100o";
    for (int t = 110; t < 110 + CheckEngine::HistoryLength + 6; ++t)
        long_ += QStringLiteral(" %1i").arg(t);
    QTest::newRow("entered more reports ago than are kept: the entry stays")
        << long_ << false << "200i" << 2 << "110" << 110;
    QTest::newRow("a damaged track: the unit starts afresh")
        << "100o 110i" << true << "120i" << 0 << "" << -1;
}

// A restarted server judges on from the reports it kept, and records no
// event twice.
void TestServerStore::checkingAfterRestart()
{
    QFETCH(QString, before);
    QFETCH(bool, damaged);
    QFETCH(QString, after);
    QFETCH(int, state);
    QFETCH(QString, events);
    QFETCH(int, entry);

    ServerOptions options;
    options.confirmMetres = 10000; // only a second report in a row confirms
    QCOMPARE(h->start(options), QString());
    Database *db = &h->server->database();
    const qint32 car = TrackedObjectStore(*db).add(0, "Car", TrackedObjectStore::Kind::Unit, 0);
    LayerStore layers(*db);
    const qint32 layer = layers.addLayer(0, QStringLiteral("Marks"), 1, 0);
    const QPoint spot(376000000, 556000000), away(376000000, 555980000); // 222 m apart
    const qint32 zone = layers.addObject(layer, TreeBodies::object(0, 1, "", {spot}), 0);
    const qint64 t0 = QDateTime::currentSecsSinceEpoch() - 1000;
    store(route(NodeA, {section(1, "s", {zone}, {-1, -1})}, {car}, {1, 0, t0, 0}));
    const auto push = [&](const QString &reports) {
        QList<LiveMessages::PositionReport> list;
        for (const QString &r : reports.split(' ', Qt::SkipEmptyParts))
            list.append({car, quint32(t0 + r.chopped(1).toInt()), r.endsWith('i') ? spot : away});
        h->server->liveChecker()->accept(list);
        h->server->finishWrites();
    };
    QVERIFY(h->server->liveChecker()->reload());
    push(before);
    h->server->stop(); // the kept reports are stored on the way out
    if (damaged) {
        Database file;
        QString error;
        QVERIFY2(file.open(h->store.where(), &error), qPrintable(error));
        QVERIFY(file.exec("UPDATE unit_tracks SET reports = reports || reports"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept reports of unit .* do not"));
    }
    QCOMPARE(h->start(options), QString());
    db = &h->server->database();
    push(after);
    const CheckEngine &engine = h->server->liveChecker()->engine();
    QCOMPARE(engine.states(NodeA).value(0).second, state);
    const CheckEngine::Outcome shown = engine.outcomes(NodeA).value(0);
    QCOMPARE(shown.entered ? int(shown.entryTime - t0) : -1, entry);
    QCOMPARE(joined(*db, QStringLiteral("SELECT time - %1 FROM check_events WHERE kind = 0"
                                        " ORDER BY id").arg(t0), " "),
             events);
}

// A save moves the kept size by what it changes, each route counted once.
void TestServerStore::treeTally()
{
    RuleTreeTally tally;
    tally.count(100, {{1, 40}});
    RuleTreeTally::Growth growth(tally);
    QList<qint64> sizes;
    for (const QPair<int, int> &route : {qMakePair(1, 50), qMakePair(1, 0), qMakePair(2, 30)})
        growth.setRoute(route.first, route.second), sizes << growth.treeBytes();
    tally.apply(growth);
    RuleTreeTally::Growth next(tally);
    next.setRoute(2, 10);
    QCOMPARE(sizes << next.treeBytes(), (QList<qint64>{110, 60, 90, 70}));
}

// Route B was switched on at 1000 before. Unknown and repeated ids are
// skipped; switching off keeps the time.
void TestServerStore::checkMode()
{
    store(route(NodeA, {}));
    store(route(NodeB, {}, {}, {1, 1, 1000, 0}));
    const uint before = uint(QDateTime::currentSecsSinceEpoch());
    uint checkTime = 0;
    for (int mode : {1, 0}) {
        const QList<int> ids = mode ? QList<int>{NodeA, 999, GroupNode, NodeA} : QList<int>{NodeB};
        QDataStream in(h->fetch("Set_check_mode", RouteMessages::checkModeRequest(mode, ids)));
        const RouteMessages::CheckModeReply read = RouteMessages::readCheckModeReply(opened(in));
        QVERIFY(in.atEnd() && in.status() == QDataStream::Ok);
        QCOMPARE(read.routeIds, QList<int>{mode ? NodeA : NodeB});
        checkTime = mode ? read.checkTime : checkTime;
        QVERIFY(mode || read.checkTime == 0);
    }
    QVERIFY(checkTime >= before && checkTime <= uint(QDateTime::currentSecsSinceEpoch()));
    const auto a = routeFrom(routes().value(NodeA)), b = routeFrom(routes().value(NodeB));
    QVERIFY(a->checkOn == 1 && a->checkTime == checkTime);
    QVERIFY(b->checkOn == 0 && b->checkTime == 1000);
}

void TestServerStore::liveSave_data()
{
    // For route A's section in its zone; -1: no entry; -2, -3: A's node deleted,
    // renamed "A2" instead of a save, then the car leaves.
    QTest::addColumn<int>("lead");
    QTest::addColumn<QString>("zone");    // "near", "new" (added since, near) or "far"
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<QString>("states");  // per checked route: its letter and state
    QTest::addColumn<QString>("changed"); // routes whose states went out again
    QTest::addColumn<QString>("events");  // routes of the events recorded

    const int nodeC = NodeB + 1;
    using Ids = QList<int>;
    QTest::newRow("unchanged A: nothing moves") << 0 << "near" << Ids{} << "A2 B2" << "" << "";
    QTest::newRow("A to a zone added since: judged again from its reports, event kept")
        << NodeA << "new" << Ids{} << "A2 B2" << "A" << "";
    QTest::newRow("A to a far zone: due") << NodeA << "far" << Ids{} << "A0 B2" << "A" << "";
    QTest::newRow("A deleted: no longer checked") << -1 << "" << Ids{NodeA} << "B2" << "" << "";
    QTest::newRow("A moved to node C: checked under its name")
        << nodeC << "near" << Ids{NodeA} << "B2 C2" << "C" << "Route C";
    QTest::newRow("A's node deleted: no longer checked") << -2 << "" << Ids{} << "B2" << ""
                                                         << "Route B";
    QTest::newRow("A's node renamed: states kept, events under the new name")
        << -3 << "" << Ids{} << "A2 B2" << "" << "Route B A2";
}

// Routes A and B check one car; it has entered both sections (schedule off).
// Only what the save touched is judged again; B stays as it was.
void TestServerStore::liveSave()
{
    QFETCH(int, lead);
    QFETCH(QString, zone);
    QFETCH(QList<int>, deleted);
    QFETCH(QString, states);
    QFETCH(QString, changed);
    QFETCH(QString, events);

    Database &db = h->server->database();
    QVERIFY(RuleStore(db).addNode(GroupNode, QStringLiteral("Route C"), 3, 2) == NodeB + 1);
    const qint32 car = TrackedObjectStore(db).add(0, "Car", TrackedObjectStore::Kind::Unit, 0);
    LayerStore layers(db);
    const qint32 layer = layers.addLayer(0, QStringLiteral("Marks"), 1, 0);
    const QPoint spot(376000000, 556000000), away(376000000, 556020000); // 222 m apart
    const auto icon = [&](const QPoint &at) {
        return layers.addObject(layer, TreeBodies::object(0, 1, "", {at}), 0);
    };
    QMap<QString, int> zones{{"near", icon(spot)}, {"far", icon(away)}};
    const qint64 t0 = QDateTime::currentSecsSinceEpoch() - 1000;
    const auto checked = [&](int id, const QString &zone) {
        return route(id, {section(1, "s", {zones.value(zone)}, {-1, -1})}, {car}, {1, 0, t0, 0});
    };
    store(checked(NodeA, "near"));
    store(checked(NodeB, "near"));
    LiveChecker *live = h->server->liveChecker();
    QVERIFY(live->reload());
    zones["new"] = icon(spot);
    live->accept({{car, quint32(t0 + 100), QPoint(376000000, 555980000)},
                  {car, quint32(t0 + 110), spot},
                  {car, quint32(t0 + 120), spot}});
    h->server->finishWrites();
    QSignalSpy changedSpy(live, &LiveChecker::stateChanged);
    QSignalSpy eventSpy(live, &LiveChecker::eventsRecorded);

    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    if (lead >= 0)
        RouteMessages::writeSaveEntry(opened(out), lead, *routeFrom(checked(NodeA, zone)));
    RouteMessages::writeSaveEnd(opened(out), QSet<int>(deleted.cbegin(), deleted.cend()));
    const QByteArray command = lead == -2 ? "Delete_rule_node"
                               : lead == -3 ? "Rename_rule_node" : "Fix_routes";
    if (lead < -1)
        body = lead == -2 ? UnitMessages::idBody(NodeA) : UnitMessages::idTextBody({NodeA, "A2"});
    QCOMPARE(h->exchange(h->connect(), command, body).first, command);
    if (lead < -1)
        live->accept({{car, quint32(t0 + 200), away}, {car, quint32(t0 + 210), away}});
    h->server->finishWrites();

    const auto letter = [](int id) { return QString(QChar('A' + id - NodeA)); };
    QStringList judged, current, sent, recorded;
    for (int id : {NodeA, NodeB, NodeB + 1}) {
        const auto state = live->engine().states(id);
        if (!state.isEmpty())
            judged << letter(id) + QString::number(state.value(0).second);
    }
    const auto read = [](const QByteArray &bytes) {
        QDataStream in(bytes);
        return RouteMessages::readSectionsState(opened(in));
    };
    for (const QByteArray &bytes : live->currentStates())
        current << letter(read(bytes).routeId) + QString::number(read(bytes).states[0].state);
    for (const QList<QVariant> &signal : qAsConst(changedSpy))
        sent << letter(read(signal[1].toByteArray()).routeId);
    for (const QList<QVariant> &signal : qAsConst(eventSpy)) {
        const auto read = LiveMessages::readEvents(signal[0].toByteArray());
        for (int i = 0; read && i < read->size(); ++i)
            recorded << read->at(i).routeName;
    }
    QCOMPARE(judged.join(' '), states);
    QCOMPARE(current, judged);
    QCOMPARE(sent.join(' '), changed);
    QCOMPARE(recorded.join(' '), events);
}

// Inner layers before their layer's own objects; objects by order, then id;
// points and properties as they were stored.
void TestServerStore::layerTree()
{
    LayerStore layers(h->server->database());
    const qint32 top = layers.addLayer(0, QStringLiteral("Top"), 1, 0);
    TreeNode inner =
        TreeBodies::node(layers.addLayer(top, QStringLiteral("Inner"), 0, 0), "Inner", 0);
    TreeNode outer = TreeBodies::node(top, "Top", 1);
    outer.objects = {TreeBodies::object(0, Line, QString(), {{374200000, 556900000}, {-1, INT_MAX}},
                                        {{"Width", 55}, {"Color", QColor(1, 2, 3, 4)}})};
    inner.objects = {TreeBodies::object(0, Polygone, "Yard", {{1, 2}, {3, 4}, {5, 6}},
                                        {{"Comment", "text"}})};
    inner.objects << inner.objects.first();
    outer.objects[0].id = layers.addObject(top, outer.objects[0], 1);
    inner.objects[1].id = layers.addObject(inner.id, inner.objects[1], 1);
    inner.objects[0].id = layers.addObject(inner.id, inner.objects[0], 0);
    QVERIFY(inner.id && outer.objects[0].id && inner.objects[0].id > inner.objects[1].id);
    outer.children = {inner};
    QCOMPARE(h->fetch("Get_tree_graphobj").toHex(), TreeBodies::layerTree({outer}).toHex());
}

// The rule tree as the panel reads it: siblings in stored order, not id order;
// names in any script; a route on any node, with its units and sections, a
// section's missing name still missing; a node without a route says so.
void TestServerStore::ruleTree()
{
    RuleStore rules(h->server->database());
    const qint32 first = rules.addNode(0, QStringLiteral("Объезд"), 1, -1);
    const qint32 inner = rules.addNode(NodeB, QString(), 2, 0);
    const QByteArray a = route(NodeA, {section(4, QString(), {7, 8}, {1, 2, 3, 4, 5, 6}, false),
                                      section(2, QStringLiteral("Мост"), {})},
                               {20, 21}, {1, 2, 99, 5});
    const QByteArray routeOfInner = route(inner, {section(1, "Gate", {9}, {}, true, false)});
    store(a);
    store(routeOfInner);

    TreeNode top = TreeBodies::node(first, "Объезд", 1);
    TreeNode group = TreeBodies::node(GroupNode, "Group", 3);
    TreeNode nodeA = TreeBodies::node(NodeA, "Route A", 3);
    nodeA.route = *routeFrom(a);
    TreeNode nodeB = TreeBodies::node(NodeB, "Route B", 3);
    TreeNode below = TreeBodies::node(inner, "", 2);
    below.route = *routeFrom(routeOfInner);
    nodeB.children = {below};
    group.children = {nodeA, nodeB};
    QCOMPARE(h->fetch("Get_tree_rulecheck").toHex(), TreeBodies::ruleTree({top, group}).toHex());
}

// Nodes past the depth cap are not sent: a chain one node longer reads the same.
void TestServerStore::deepChainCut()
{
    qint32 last = 0;
    for (int level = 0; level <= NodeForest::MaxDepth; ++level)
        last = TrackedObjectStore(h->server->database())
                   .add(last, "g", TrackedObjectStore::Kind::Group, 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("deeper than"));
    const QByteArray cut = h->fetch("Get_tree_objects");
    QVERIFY(h->server->database().exec(QStringLiteral("DELETE FROM tracked_objects WHERE id = %1")
                                           .arg(last)));
    QCOMPARE(h->fetch("Get_tree_objects"), cut);
}

// A file holding only a unit is not empty: the seed leaves it alone.
void TestServerStore::reseed()
{
    ServerOptions options;
    options.databasePath = h->dir.filePath(QStringLiteral("unit.sqlite"));
    QCOMPARE(h->start(options), QString());
    QVERIFY(TrackedObjectStore(h->server->database())
                .add(0, QStringLiteral("Lone car"), TrackedObjectStore::Kind::Unit, 0));
    const QList<QByteArray> expected = trees();
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("is not empty; the demo seed is not applied"));
    QCOMPARE(h->start(options, "demo"), QString());
    QCOMPARE(trees(), expected);
}

void TestServerStore::unitCommands_data()
{
    using namespace UnitMessages;
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("reply"); // the reply's body, or the failure's code
    QTest::addColumn<QString>("tree");     // the stored nodes and reports after it
    const QString kept = "1,0,0,G1,-,- 2,1,0,G2,-,- 3,1,1,U3,-,- 4,0,1,U4,d-4,k4 | 3";
    const auto row = [](const char *name, const char *command, const QByteArray &body,
                        const QByteArray &reply, const QString &tree) {
        QTest::newRow(name) << QByteArray(command) << body << reply << tree;
    };
    const auto code = [](int code) { return QByteArray::number(code); };
    const QByteArray unit = newNodeBody({2, "U5", NewNode::Unit});
    row("add a unit", "Add_unit_node", unit, idBody(5), kept.chopped(4) + " 5,2,0,U5,-,- | 3");
    row("add under a unit", "Add_unit_node", newNodeBody({3, "X", NewNode::Group}), code(6),
        kept);
    row("add, blank name", "Add_unit_node", newNodeBody({0, " ", NewNode::Unit}), code(6), kept);
    row("add, 257 characters", "Add_unit_node", newNodeBody({0, QString(257, 'n')}), code(4),
        kept);
    row("add, body cut short", "Add_unit_node", unit.chopped(1), code(5), kept);
    row("rename", "Rename_unit_node", idTextBody({3, "Car"}), idTextBody({3, "Car"}),
        QString(kept).replace("U3", "Car"));
    row("rename, no such node", "Rename_unit_node", idTextBody({9, "Car"}), code(6), kept);
    row("move to the top, first", "Move_unit_node", nodeMoveBody({3, 0, 0}),
        nodeMoveBody({3, 0, 0}), "1,0,1,G1,-,- 2,1,0,G2,-,- 3,0,0,U3,-,- 4,0,2,U4,d-4,k4 | 3");
    row("move last", "Move_unit_node", nodeMoveBody({2, 1, -1}), nodeMoveBody({2, 1, -1}),
        "1,0,0,G1,-,- 2,1,1,G2,-,- 3,1,0,U3,-,- 4,0,1,U4,d-4,k4 | 3");
    row("move into its own subtree", "Move_unit_node", nodeMoveBody({1, 2, 0}), code(6), kept);
    row("move under a unit", "Move_unit_node", nodeMoveBody({2, 4, 0}), code(6), kept);
    row("delete a group", "Delete_unit_node", idBody(1), idBody(1), "4,0,1,U4,d-4,k4 | ");
    row("delete, no such node", "Delete_unit_node", idBody(7), code(6), kept);
    row("set a device", "Set_unit_device", idTextBody({3, "d-3"}), idTextBody({3, "d-3"}),
        QString(kept).replace("U3,-", "U3,d-3"));
    row("another unit's device", "Set_unit_device", idTextBody({3, "d-4"}), code(6), kept);
    row("a group's device", "Set_unit_device", idTextBody({1, "d-1"}), code(6), kept);
    row("device id with a tab", "Set_unit_device", idTextBody({3, "d\t3"}), code(6), kept);
    row("clear a device", "Set_unit_device", idTextBody({4, ""}), idTextBody({4, ""}),
        QString(kept).replace("d-4", "-"));
    row("set a key", "Set_unit_key", idTextBody({3, "k3"}), idTextBody({3, "k3"}),
        QString(kept).replace("U3,-,-", "U3,-,k3"));
    row("key, bytes left over", "Set_unit_key", idTextBody({3, "k3"}) + '!', code(5), kept);
    row("read-only server", "Set_unit_key", idTextBody({3, "k3"}), code(1), kept);
    UnitStatus status;
    status.battery = 80;
    const QList<UnitInfo> units{{3, 1, "U3", "", false, 1700000000, {10, 20}, status},
                                {4, 0, "U4", "d-4", true, 0, {}, {}}};
    row("list the units", "Get_units", {}, unitsBody(units), kept);
    row("list, with a body", "Get_units", "x", code(5), kept);

    const QString nodes = "1,0,0,3,Group 2,1,0,3,Route A 3,1,1,3,Route B 4,0,1,1,Night";
    const QString rules = nodes + " 5,4,0,2,Ring | 2,3,5 | 2,3,5"; // routes, their sections
    const auto added = [&](const char *node) { return nodes + " 5,4,0,2,Ring " + node; };
    row("add at the top", "Add_rule_node", idTextBody({0, "Top"}), idBody(6),
        added("6,0,2,3,Top | 2,3,5 | 2,3,5"));
    row("add with the parent's bits", "Add_rule_node", idTextBody({5, "Leg"}), idBody(6),
        added("6,5,0,2,Leg | 2,3,5 | 2,3,5"));
    row("add under a read-only node", "Add_rule_node", idTextBody({4, "X"}), code(6), rules);
    row("add under no node", "Add_rule_node", idTextBody({9, "X"}), code(6), rules);
    row("add a blank name", "Add_rule_node", idTextBody({0, " "}), code(6), rules);
    row("add 257 characters", "Add_rule_node", idTextBody({0, QString(257, 'n')}), code(4), rules);
    row("add, cut short", "Add_rule_node", idTextBody({0, "X"}).chopped(1), code(5), rules);
    row("rename a route", "Rename_rule_node", idTextBody({2, "A2"}), idTextBody({2, "A2"}),
        QString(rules).replace("Route A", "A2"));
    row("rename a read-only node", "Rename_rule_node", idTextBody({4, "X"}), code(6), rules);
    row("rename no rule node", "Rename_rule_node", idTextBody({9, "X"}), code(6), rules);
    row("move a route to the top, first", "Move_rule_node", nodeMoveBody({3, 0, 0}),
        nodeMoveBody({3, 0, 0}), QString(rules).replace("1,0,0", "1,0,1").replace("3,1,1",
        "3,0,0").replace("4,0,1", "4,0,2"));
    row("move out of a read-only node, last", "Move_rule_node", nodeMoveBody({5, 1, -1}),
        nodeMoveBody({5, 1, -1}), QString(rules).replace("5,4,0", "5,1,2"));
    row("move a group into its subtree", "Move_rule_node", nodeMoveBody({1, 2, 0}), code(6), rules);
    row("move a group under itself", "Move_rule_node", nodeMoveBody({1, 1, 0}), code(6), rules);
    row("move under a read-only node", "Move_rule_node", nodeMoveBody({2, 4, 0}), code(6), rules);
    row("move a read-only node", "Move_rule_node", nodeMoveBody({4, 1, 0}), code(6), rules);
    row("delete a group and its routes", "Delete_rule_node", idBody(1), idBody(1),
        "4,0,1,1,Night 5,4,0,2,Ring | 5 | 5");
    row("delete a read-only node", "Delete_rule_node", idBody(4), code(6), rules);
    row("delete no rule node", "Delete_rule_node", idBody(9), code(6), rules);
    row("read-only server, rules", "Add_rule_node", idTextBody({0, "Top"}), code(1), rules);
}

// Each unit and rule tree command over the wire: its reply or failure, the
// rows it leaves; the other clients hear of a stored change, the sender does not.
void TestServerStore::unitCommands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, reply);
    QFETCH(QString, tree);

    const Database *db = &h->server->database();
    TrackedObjectStore store(*db);
    using Kind = TrackedObjectStore::Kind;
    QCOMPARE(store.add(0, "G1", Kind::Group, 0) + store.add(1, "G2", Kind::Group, 0)
                 + store.add(1, "U3", Kind::Unit, 1) + store.add(0, "U4", Kind::Unit, 1, "d-4"),
             1 + 2 + 3 + 4);
    QVERIFY(db->exec("UPDATE tracked_objects SET device_key = 'k4' WHERE id = 4"));
    QVERIFY(db->exec("INSERT INTO unit_status (unit_id, time, x, y, battery)"
                    " VALUES (3, 1700000000, 10, 20, 80)"));
    RuleStore rules(*db);
    QCOMPARE(rules.addNode(0, "Night", 1, 1) + rules.addNode(4, "Ring", 2, 0), 4 + 5);
    for (int id : {NodeA, NodeB, 5})
        this->store(route(id, {section(1, "s", {1})}));
    ServerOptions options;
    options.readOnly = QByteArray(QTest::currentDataTag()).startsWith("read-only");
    const bool units = !command.contains("rule"); // the rule rows read nothing at the start
    if (units || options.readOnly)
        QCOMPARE(h->start(options), QString());
    db = &h->server->database();
    FrameClient *sender = h->connect();
    FrameClient *other = h->connect();
    QSignalSpy heard(other, &FrameClient::replyReceived);
    QSignalSpy got(sender, &FrameClient::replyReceived);
    QSignalSpy changed(h->server.get(), &RouteCheckServer::unitsChanged);
    const bool fails = reply.size() == 1;
    if (fails)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(command + " failed"));

    const ServerHarness::Reply answer = h->exchange(sender, command, body);
    const auto failure = RequestFailure::read(answer.second);
    QCOMPARE(fails ? QByteArray::number(failure ? failure->code : 0) : answer.second, reply);
    QVERIFY(h->answers(sender) && h->answers(other));
    const bool told = !fails && command != "Get_units";
    QCOMPARE(heard.first().at(0).toByteArray(),
             !told ? "Get_tree_objects" : units ? "Unit_tree_changed" : "Rule_tree_changed");
    QCOMPARE(got.size() + changed.size(), 2 + int(told && units));
    const QString nodes = "SELECT id || ',' || COALESCE(parent_id, 0) || ','"
                          " || sort_order || ',' || name || ',' || COALESCE(device_id, '-')"
                          " || ',' || COALESCE(device_key, '-') FROM tracked_objects ORDER BY id";
    const QString ruleNodes = "SELECT id || ',' || COALESCE(parent_id, 0) || ','"
                              " || sort_order || ',' || type_bits || ',' || name"
                              " FROM rule_nodes ORDER BY id";
    QCOMPARE(units ? joined(*db, nodes, " ") + " | "
                         + joined(*db, "SELECT unit_id FROM unit_status ORDER BY unit_id")
                   : joined(*db, ruleNodes, " ") + " | "
                         + joined(*db, "SELECT node_id FROM routes ORDER BY node_id") + " | "
                         + joined(*db, "SELECT route_id FROM sections ORDER BY route_id"),
             tree);
    if (command == "Add_unit_node" && !fails) { // live checking takes the new unit's reports
        QSignalSpy news(sender, &FrameClient::newsReceived);
        sender->send("Push_positions", LiveMessages::positionsBody({{5, 1700000000, {1, 2}}}));
        QVERIFY(news.wait(ServerHarness::Timeout));
    }
}

// Adding, renaming and deleting move the kept size of the tree: a tree filled
// to its reply's limit (by a host tool's long name) takes a node that just
// fits, then nothing more until a deletion makes room.
void TestServerStore::ruleTreeLimit()
{
    store(route(NodeA, {section(1, "s", QVector<int>(1000, 7).toList())}));
    const qint64 free = StoreLimits::MaxTreeBytes - h->fetch("Get_tree_rulecheck").size();
    const int filler = RuleStore(h->server->database())
                           .addNode(0, QString(int(free - 17 - 21) / 2, 'x'), 3, 1);
    const qint64 gap = StoreLimits::MaxTreeBytes - h->fetch("Get_tree_rulecheck").size();
    QVERIFY2(gap == 21 || gap == 22, qPrintable(QString::number(gap)));

    using namespace UnitMessages;
    const QString name(int(gap - 17) / 2, QChar('n'));
    const QList<ServerHarness::Reply> steps{
        {"Add_rule_node", idTextBody({0, name})},
        {"Rename_rule_node", idTextBody({filler + 1, name + 'n'})},
        {"Add_rule_node", idTextBody({0, "n"})},
        {"Delete_rule_node", idBody(GroupNode)},
        {"Add_rule_node", idTextBody({0, QString(256, 'n')})}};
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Rename_rule_node failed.*32 MiB"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Add_rule_node failed.*32 MiB"));
    FrameClient *client = h->connect();
    QCOMPARE(h->outcomes(client, steps), QStringLiteral("ok 4 4 ok ok"));
}

void TestServerStore::importSqlite_data()
{
    QTest::addColumn<QString>("setup"); // a statement run on the source, or what to do
    QTest::addColumn<QString>("refusal"); // words of it; empty: imported

    QTest::newRow("every table, row and id") << "" << "";
    QTest::newRow("target not empty") << "target" << "its table rule_nodes holds rows";
    QTest::newRow("a value PostgreSQL refuses: nothing stays")
        << "UPDATE check_events SET deviation = 'late'" << "cannot copy check_events: importing";
    QTest::newRow("older schema version") << "PRAGMA user_version = 2"
                                          << "version 2, older .* start the server";
    QTest::newRow("a table not ours") << "CREATE TABLE notes (x TEXT)" << "table \"notes\" the";
    QTest::newRow("not a database") << "text" << "damaged or unreadable";
    QTest::newRow("in use by a running server") << "locked" << "in use by a running server";
}

// A file filled through the stores, moved into PostgreSQL: each table reads the same
// there, and new rows get ids after the copied ones. A refusal leaves the target as it was.
void TestServerStore::importSqlite()
{
    QFETCH(QString, setup);
    QFETCH(QString, refusal);
    if (!TestDatabase::onPostgres())
        QSKIP("the import goes into PostgreSQL: tst_server_store_pg runs it");
    const QString path = h->dir.filePath(QStringLiteral("source.sqlite"));
    Database source, target;
    QString error;
    QVERIFY2(source.open(path, &error), qPrintable(error));
    RuleStore rules(source);
    StoreError failure;
    QVERIFY(rules.addNode(0, "Top", 3, 0) == 1 && rules.addNode(0, "Group", 3, 1) == 2);
    for (int id = 3; id <= 210; ++id) // more than one statement takes
        QVERIFY(rules.addNode(2, "n", 3, id) == id);
    QVERIFY(rules.moveNode(1, 210, 0, &failure)); // under a parent of a higher id
    QVERIFY(rules.storeRoute(*routeFrom(route(1, {section(4, QString(), {7, 7}, {1, 2, 3}),
        section(2, "Мост", {})}, {20, 21}, {1, 2, 0xFFFFFFFFu, INT_MIN}))));
    LayerStore layers(source);
    QVERIFY(layers.addObject(layers.addLayer(0, "Layer", 1, 0), TreeBodies::object(0, Line, "",
        {{1, 2}, {-1, INT_MAX}}, {{"Color", QColor(1, 2, 3, 4)}}), 0));
    TrackedObjectStore units(source);
    const qint32 car = units.add(units.add(0, "G", TrackedObjectStore::Kind::Group, 0), "Car",
                                 TrackedObjectStore::Kind::Unit, 0, "dev-1");
    QList<LiveMessages::CheckEvent> events{{0, 1700000000, 1, "Top", 4, "", car, "Car", 1, -3}};
    QVERIFY(EventStore(source).record(&events) && UnitStatusStore(source).store(
        {{car, {1700000001, {10, 20}, UnitMessages::UnitStatus{12.25}}}})); // 4 unknown: NULL
    QVERIFY(UnitTrackStore(source).store({{car, {{car, 1700000001, {10, 20}}}}},
                                         {{car, QByteArray::fromHex("00ff")}}));
    QVERIFY(source.exec("INSERT INTO server_instances VALUES ('gone', '127.0.0.1:1', 0)"));
    QVERIFY(!setup.contains(' ') || source.exec(setup));
    source.close();
    QFile text(path);
    QVERIFY(setup != "text" || (text.open(QIODevice::WriteOnly) && text.write(QByteArray(4096, 'x'))
                                   && text.flush()));
    QLockFile lock(Database::lockPath(path));
    QVERIFY(setup != "locked" || lock.tryLock(0));

    TestDatabase fresh(h->dir.filePath(QStringLiteral("unused")));
    const QString where = setup == "target" ? h->store.where() : fresh.where();
    QVERIFY2(target.open(where, &error), qPrintable(error));
    QStringList before;
    for (const SqliteImport::Table &table : SqliteImport::tables())
        before << tableRows(target, table.name);
    SqliteImport import;
    const bool imported = import.run(path, where, &error);
    QVERIFY2(imported == refusal.isEmpty() && error.contains(QRegularExpression(refusal))
                 && !error.contains('\n'), qPrintable(error));
    QVERIFY2(!imported || source.open(path, &error, Database::Access::ReadOnly), qPrintable(error));
    qint64 total = 0;
    for (int i = 0; i < before.size(); ++i) {
        const QString name = SqliteImport::tables().at(i).name;
        const QString rows = imported ? tableRows(source, name) : before.at(i);
        QVERIFY2(!imported || rows.count('\n'), qPrintable(name)); // every table filled above
        QCOMPARE(tableRows(target, name), rows);
        total += rows.count('\n');
    }
    QCOMPARE(import.rows(), imported ? total : 0);
    events.first().roundStart = 86400; // another round's: not the copied one again
    QVERIFY(!imported || (RuleStore(target).addNode(0, "New", 3, 2) == 211
                          && EventStore(target).record(&events) && events.value(0).id == 2));
}

QTEST_GUILESS_MAIN(TestServerStore)
#include "tst_server_store.moc"
