#include "ServerOptions.h"

#include "DatabaseAddress.h"

#include "wire/Endpoint.h"

#include <QCommandLineParser>
#include <QStandardPaths>
#include <QTimeZone>

namespace {

// Endpoint's host as an address; "localhost" is the IPv4 loopback.
bool parseListenAddress(const QString &text, QHostAddress *address, quint16 *port)
{
    const std::optional<Endpoint> endpoint = Endpoint::parse(text, true);
    if (!endpoint)
        return false;
    QHostAddress parsed;
    if (endpoint->host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        parsed = QHostAddress(QHostAddress::LocalHost);
    else if (!parsed.setAddress(endpoint->host))
        return false;
    *address = parsed;
    *port = endpoint->port;
    return true;
}

} // namespace

QString ServerOptions::defaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
           + QStringLiteral("/opercheck.sqlite");
}

ServerOptions::Parse ServerOptions::parse(const QStringList &arguments, ServerOptions *options,
                                          QString *message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Route-check server for the dispatch panel."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port to listen on (port 0: any "
                                                   "free port). Default 127.0.0.1:47800."),
                                    QStringLiteral("ADDR:PORT"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("SQLite database file, or a PostgreSQL database as"
                                               " postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME"
                                               "[?sslmode=MODE]. Default: %1.")
                                    .arg(defaultDatabasePath()),
                                QStringLiteral("PATH|URL"));
    const QCommandLineOption token(QStringLiteral("token"),
                                   QStringLiteral("Token clients must send first "
                                                  "(\"Auth_token\"). Required off loopback."),
                                   QStringLiteral("T"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Fill an empty database with a demo: \"demo\"."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Drive the routes' units along their "
                                                     "sections: some on time, some late, some "
                                                     "skipping a section."));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("Run the server clock N times faster than the "
                                                  "wall clock, 1 to 3600. Default 1."),
                                   QStringLiteral("N"));
    const QCommandLineOption confirmReports(
        QStringLiteral("confirm-reports"),
        QStringLiteral("Reports in a row on the new side that confirm a unit entered or left "
                       "a section. Default 2."),
        QStringLiteral("N"));
    const QCommandLineOption confirmMetres(
        QStringLiteral("confirm-metres"),
        QStringLiteral("Or one report at least this many metres beyond the border. Default 15."),
        QStringLiteral("M"));
    const QCommandLineOption timeZone(
        QStringLiteral("tz"),
        QStringLiteral("Time zone (IANA name) whose days, weeks and months the periodic "
                       "checks follow. Default: the system's."),
        QStringLiteral("ZONE"));
    const QCommandLineOption readOnly(
        QStringLiteral("read-only"),
        QStringLiteral("Serve the database without changing it: saves and check mode "
                       "switches are refused, events are not stored."));
    const QCommandLineOption maxDbSize(
        QStringLiteral("max-db-mb"),
        QStringLiteral("Refuse saves that would grow the database file past N MiB, as a full "
                       "disk would, before the disk is full. Default: no cap."),
        QStringLiteral("N"));
    const QCommandLineOption osmand(
        QStringLiteral("osmand"),
        QStringLiteral("Take positions from phone apps and tracking servers in the OsmAnd "
                       "protocol (HTTP) on this address and port."),
        QStringLiteral("ADDR:PORT"));
    const QCommandLineOption nmea(
        QStringLiteral("nmea"),
        QStringLiteral("Take positions from GPS trackers sending NMEA 0183 over TCP on this "
                       "address and port."),
        QStringLiteral("ADDR:PORT"));
    const QCommandLineOption peerListen(
        QStringLiteral("peer-listen"),
        QStringLiteral("With several servers on one PostgreSQL database: the address and "
                       "port the others reach this one at. Default: the --listen address, "
                       "any free port."),
        QStringLiteral("ADDR:PORT"));
    const QCommandLineOption feedAllow(
        QStringLiteral("feed-allow"),
        QStringLiteral("Let only devices from this network (10.0.0.0/8, 2001:db8::/32 or one "
                       "address) connect to --osmand and --nmea; repeatable. Default: any."),
        QStringLiteral("CIDR"));
    const QCommandLineOption importSqlite(
        QStringLiteral("import-sqlite"),
        QStringLiteral("Copy this SQLite database file, every row and id, into the empty "
                       "PostgreSQL database --db names, then exit without serving."),
        QStringLiteral("PATH"));
    parser.addOptions({help, listen, db, readOnly, maxDbSize, token, seed, simulate, speed,
                       confirmReports, confirmMetres, timeZone, osmand, nmea, peerListen,
                       feedAllow, importSqlite});

    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return Parse::Error;
    }
    if (parser.isSet(help)) {
        *message = parser.helpText();
        return Parse::Help;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *message = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments()
                                                                     .constFirst());
        return Parse::Error;
    }

    ServerOptions parsed;
    if (parser.isSet(listen)
        && !parseListenAddress(parser.value(listen), &parsed.address, &parsed.port)) {
        *message =
            QStringLiteral("--listen wants ADDR:PORT, not \"%1\"").arg(parser.value(listen));
        return Parse::Error;
    }
    for (const auto &[option, listener] :
         {std::pair{&osmand, &parsed.osmand}, std::pair{&nmea, &parsed.nmea},
          std::pair{&peerListen, &parsed.peer}}) {
        listener->on = parser.isSet(*option);
        if (listener->on
            && !parseListenAddress(parser.value(*option), &listener->address, &listener->port)) {
            *message = QStringLiteral("--%1 wants ADDR:PORT, not \"%2\"")
                           .arg(option->names().constFirst(), parser.value(*option));
            return Parse::Error;
        }
    }
    parsed.feedAllow = parser.values(feedAllow);
    parsed.databasePath = parser.isSet(db) ? parser.value(db) : defaultDatabasePath();
    const std::optional<DatabaseAddress> address =
        DatabaseAddress::parse(parsed.databasePath, message);
    if (!address)
        return Parse::Error;
    if (parser.isSet(importSqlite)) {
        parsed.importSqlite = parser.value(importSqlite);
        if (parsed.importSqlite.isEmpty()) {
            *message = QStringLiteral("--import-sqlite wants the SQLite file to copy");
            return Parse::Error;
        }
        if (!parser.isSet(db) || address->isFile()) {
            *message = QStringLiteral("--import-sqlite needs the PostgreSQL database to copy"
                                      " into as --db postgresql://USER@HOST[:PORT]/DBNAME");
            return Parse::Error;
        }
        if (parser.isSet(seed) || parser.isSet(readOnly)) {
            *message = QStringLiteral("--import-sqlite writes only what the file holds; it"
                                      " cannot go with --seed or --read-only");
            return Parse::Error;
        }
    }
    parsed.token = parser.value(token).toUtf8();
    parsed.seed = parser.value(seed);
    parsed.readOnly = parser.isSet(readOnly);
    parsed.simulate = parser.isSet(simulate);
    const struct
    {
        const QCommandLineOption &option;
        double *value;
    } numbers[] = {{speed, &parsed.speed}, {confirmMetres, &parsed.confirmMetres}};
    for (const auto &number : numbers) {
        bool ok = true;
        if (parser.isSet(number.option))
            *number.value = parser.value(number.option).toDouble(&ok);
        if (!ok) {
            *message = QStringLiteral("--%1 wants a number, not \"%2\"")
                           .arg(number.option.names().constFirst(), parser.value(number.option));
            return Parse::Error;
        }
    }
    if (parser.isSet(maxDbSize)) {
        bool ok = false;
        const qint64 mebibytes = parser.value(maxDbSize).toLongLong(&ok);
        if (!ok || mebibytes <= 0) {
            *message = QStringLiteral("--max-db-mb wants a positive whole number, not \"%1\"")
                           .arg(parser.value(maxDbSize));
            return Parse::Error;
        }
        parsed.maxDatabaseBytes = mebibytes << 20;
        if (!address->isFile()) {
            *message = QStringLiteral("--max-db-mb caps a database file; a PostgreSQL"
                                      " database's size is set on its server");
            return Parse::Error;
        }
    }
    if (parser.isSet(confirmReports)) {
        bool ok = false;
        parsed.confirmReports = parser.value(confirmReports).toInt(&ok);
        if (!ok) {
            *message = QStringLiteral("--confirm-reports wants a whole number, not \"%1\"")
                           .arg(parser.value(confirmReports));
            return Parse::Error;
        }
    }
    parsed.timeZone = parser.value(timeZone).toUtf8();
    if (parser.isSet(timeZone) && !QTimeZone::isTimeZoneIdAvailable(parsed.timeZone)) {
        *message = QStringLiteral("--tz: no time zone \"%1\"").arg(parser.value(timeZone));
        return Parse::Error;
    }
    if (parser.isSet(token) && parsed.token.isEmpty()) {
        *message = QStringLiteral("--token must not be empty");
        return Parse::Error;
    }
    const QString problem = parsed.problem();
    if (!problem.isEmpty()) {
        *message = problem;
        return Parse::Error;
    }
    *options = parsed;
    return Parse::Ok;
}

QString ServerOptions::problem() const
{
    if (address.isNull())
        return QStringLiteral("no listen address");
    if (!address.isLoopback() && token.isEmpty()) {
        return QStringLiteral("listening on %1 (not loopback) requires --token")
            .arg(address.toString());
    }
    if (!seed.isEmpty() && seed != QLatin1String("demo"))
        return QStringLiteral("unknown seed \"%1\" (known: demo)").arg(seed);
    const QHostAddress peerAddress = peer.on ? peer.address : address;
    if (!peerAddress.isLoopback() && token.isEmpty()) {
        return QStringLiteral("the other servers reach this one on %1 (not loopback); that"
                              " requires --token")
            .arg(peerAddress.toString());
    }
    if (!seed.isEmpty() && readOnly)
        return QStringLiteral("--seed writes to the database; it cannot go with --read-only");
    if (authTimeoutMs <= 0 || maxClients <= 0 || maxPendingOutput <= 0 || evictAfterMs <= 0
        || frameTimeoutMs <= 0 || maxFrameBeforeAuth <= 0 || logLinesPerMinute <= 0
        || deviceIdentifyMs <= 0 || maxDeviceConnections <= 0)
        return QStringLiteral("limits must be positive");
    if (sharedFrameBudget() <= 0) {
        return QStringLiteral("the memory for unfinished frames must exceed %1 bytes a client")
            .arg(OwnFrameBytes);
    }
    for (const QString &network : feedAllow) {
        if (QHostAddress::parseSubnet(network).first.isNull()) {
            return QStringLiteral("--feed-allow wants a network such as 10.0.0.0/8 or one"
                                  " address, not \"%1\"")
                .arg(network);
        }
    }
    if (!(speed >= 1.0 && speed <= 3600.0))
        return QStringLiteral("--speed must be from 1 to 3600");
    if (confirmReports < 1 || confirmReports > 100)
        return QStringLiteral("--confirm-reports must be from 1 to 100");
    if (!(confirmMetres >= 0.0 && confirmMetres <= 10000.0))
        return QStringLiteral("--confirm-metres must be from 0 to 10000");
    return QString();
}

QString ServerOptions::endpointText(const QHostAddress &address, quint16 port)
{
    // An IPv4 peer of a dual-stack socket reads as the IPv4 address it is.
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    const QString host = isIPv4 ? QHostAddress(ipv4).toString()
                         : address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    return host + QLatin1Char(':') + QString::number(port);
}
