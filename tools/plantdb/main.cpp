// zorva-plantdb: creates, upgrades and seeds a plant database on either backend.
//
//   zorva-plantdb create  (--sqlite DIR | --pg CONNINFO) [--demo]
//   zorva-plantdb upgrade (--sqlite DIR | --pg CONNINFO)
//   zorva-plantdb version (--sqlite DIR | --pg CONNINFO)
//   zorva-plantdb user    (--sqlite DIR | --pg CONNINFO) NAME [--supervisor]   (password on standard input)
//   zorva-plantdb preview (--sqlite DIR | --pg CONNINFO) LAYOUT --out FILE.png [--resolution 1|2|3]
//                         [--box NUMBER] [--param NAME=VALUE]...   (a template layout's label as an image)
//   options: --group NAME   files of a new embedded database readable by that group (0640), not only the
//   owner
//
// On PostgreSQL the connection string names the database and an administrator (password from PGPASSWORD
// or ~/.pgpass); a missing database is created. Creating and upgrading apply the roles' rights
// (plantdb/direitos.sql); a user is a station (role zorva_estacao) or, with --supervisor, also a supervisor
// (zorva_supervisor).

#include "PlantDb.h"
#include "Previa.h"
#include "db/Error.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: zorva-plantdb create  (--sqlite DIR | --pg CONNINFO) [--demo]\n"
                 "       zorva-plantdb upgrade (--sqlite DIR | --pg CONNINFO)\n"
                 "       zorva-plantdb version (--sqlite DIR | --pg CONNINFO)\n"
                 "       zorva-plantdb user    (--sqlite DIR | --pg CONNINFO) NAME [--supervisor]\n"
                 "                             (password on standard input)\n"
                 "       zorva-plantdb preview (--sqlite DIR | --pg CONNINFO) LAYOUT --out FILE.png\n"
                 "                             [--resolution 1|2|3] [--box NUMBER] [--param NAME=VALUE]...\n"
                 "       options: --group NAME  (files of a new embedded database readable by that group)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "preview") {
        // Drawing needs fonts, not a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return ComandoPreview(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    const QString command = args[0];
    zdb::ConnectionParams params;
    bool haveTarget = false, demo = false, supervisor = false;
    QString userName;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--sqlite" && i + 1 < args.size()) {
            params.backend = zdb::Backend::SQLite;
            params.server = args[++i];
            haveTarget = true;
        } else if (args[i] == u"--pg" && i + 1 < args.size()) {
            params.backend = zdb::Backend::PostgreSQL;
            params.server = args[++i];
            haveTarget = true;
        } else if (args[i] == u"--demo") {
            demo = true;
        } else if (args[i] == u"--supervisor" && command == u"user") {
            supervisor = true;
        } else if (args[i] == u"--group" && i + 1 < args.size()) {
            params.fileGroup = args[++i];
        } else if (command == u"user" && userName.isEmpty() && !args[i].startsWith(u"--")) {
            userName = args[i];
        } else {
            return usage();
        }
    }
    if (!haveTarget) return usage();
    const auto log = [](const QString& s) { std::fprintf(stderr, "zorva-plantdb: %s\n", qPrintable(s)); };
    try {
        if (command == u"create" || command == u"upgrade") {
            auto conn = plantdb::openForAdmin(params, log);
            const int n = plantdb::upgrade(*conn, log);
            log(QStringLiteral("plant database at version %1 (%2 applied)").arg(plantdb::currentVersion(*conn)).arg(n));
            if (command == u"create" && demo) {
                if (plantdb::hasCompanies(*conn))
                    log(QStringLiteral("demo data not loaded: the database already has a company"));
                else
                    plantdb::seedDemo(*conn, log);
            }
        } else if (command == u"version") {
            plantdb::registerSqliteRoutines();
            params.administrator = true;
            auto conn = zdb::openConnection(params);
            std::printf("%d\n", plantdb::currentVersion(*conn));
        } else if (command == u"user") {
            if (userName.isEmpty()) return usage();
            std::string line;
            std::getline(std::cin, line);
            QString password = QString::fromStdString(line);
            std::fill(line.begin(), line.end(), '\0');
            auto conn = plantdb::openForAdmin(params, log);
            conn->createUser(userName, password,
                             supervisor ? zdb::UserRole::Supervisor : zdb::UserRole::Station);
            password.fill(u'\0');
            log(QStringLiteral("user %1 ready (%2)")
                    .arg(userName.toUpper(),
                         supervisor ? QStringLiteral("supervisor") : QStringLiteral("station")));
        } else {
            return usage();
        }
    } catch (const zdb::Error& e) {
        std::fprintf(stderr, "zorva-plantdb: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
