#pragma once

#include "PlantDbTest.h"

#include "DataModule.h"
#include "Module.h"
#include "Sessao.h"
#include "db/Query.h"

// The module loaded, its Database1 attached to the test's connection as the host's handle. For the test
// programs that link the host library.
class ModuleFixture : public testsupport::BothBackends {
protected:
    void SetUp() override {
        BothBackends::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Module::Load();
        DataModule_Library->Database1.AttachHandle(&conn());
    }
    void TearDown() override {
        Relogio::Define({});
        Relogio::DefineServidor({});
        Module::Unload();
        ownerDb_.reset();
        BothBackends::TearDown();
    }
    // Runs a statement that prepares the plant database, as its owner (the station's own connection may write
    // only where a station writes).
    void exec(const QString& sql) {
        zdb::Query q(&ownerDatabase());
        q.SetSQL(sql);
        q.ExecSQL();
    }
    // A Database component on the owner's connection, for what the test prepares with binds.
    zdb::Database& ownerDatabase() {
        if (!ownerDb_) {
            ownerDb_ = std::make_unique<zdb::Database>(QStringLiteral("Dono"));
            ownerDb_->AttachHandle(&owner());
        }
        return *ownerDb_;
    }
    std::unique_ptr<zdb::Database> ownerDb_;
};
