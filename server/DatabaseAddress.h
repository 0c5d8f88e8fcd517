#ifndef DATABASEADDRESS_H
#define DATABASEADDRESS_H

#include <QSqlDatabase>
#include <QString>

#include <optional>

// Where a database lives, as `--db` names it: a SQLite file, or a PostgreSQL
// server as postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME[?sslmode=MODE]
// (also postgres://, percent-decoded). Left out, the password comes from
// PGPASSWORD or ~/.pgpass as libpq finds it.
class DatabaseAddress
{
public:
    enum class Backend { SQLite, PostgreSQL };

    // Any other "scheme://" is refused rather than taken for a file name;
    // error (may be null) says why.
    static std::optional<DatabaseAddress> parse(const QString &text, QString *error);
    static DatabaseAddress file(const QString &path);
    // Whether text names a file (not an address, nor nothing).
    static bool namesFile(const QString &text);

    Backend backend() const { return m_backend; }
    bool isFile() const { return m_backend == Backend::SQLite; }
    // The file (SQLite) or the database's name (PostgreSQL).
    QString databaseName() const { return m_name; }
    QString host() const { return m_host; }
    int port() const { return m_port; } // -1: libpq's default
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // libpq options beside the address, as "key=value;..." for QtSql.
    QString options() const { return m_options; }
    // For messages and logs: the file, or the address without its password.
    QString shown() const;
    // Names the database on an unopened connection: the file, or host,
    // port, user, password and database name (options are the caller's).
    void applyTo(QSqlDatabase *db) const;

private:
    Backend m_backend = Backend::SQLite;
    QString m_name;
    QString m_host;
    int m_port = -1;
    QString m_user;
    QString m_password;
    QString m_options;
};

#endif // DATABASEADDRESS_H
