#pragma once

#include "db/Database.h"

#include <QObject>

// The module's data module: its one database component Database1 ("Data_Base") and the active interface
// language (1 Portuguese, 2 Spanish, 3 English; the screens show Portuguese texts whatever it is).
class TDataModule_Library final : public QObject {
public:
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    zdb::Database Database1{QStringLiteral("Data_Base")};
    int ActiveLanguage = 1;
    // The line the station screen was on at its last line or process change (0: none since the module loaded).
    double LinhaLembrada = 0;

    // Makes the company current in the database session.
    void SetEmpresa(double empresa);

    // Runs when Database1 opens a connection of its own (not when it borrows the host's).
    void Database1AfterConnect(zdb::Database& db);

    // Number from a connection parameter, 1 when absent or not a number.
    static int ParamAsNumberOr1(const zdb::Database& db, const QString& name);
};

// Module-wide data module, created when the library loads and freed by LibExit.
extern TDataModule_Library* DataModule_Library;

// The module's database; raises when the data module does not exist.
zdb::Database& ModuleDatabase();
