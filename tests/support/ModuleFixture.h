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
        Module::Unload();
        BothBackends::TearDown();
    }
    // Runs a statement on the module's database.
    void exec(const QString& sql) {
        zdb::Query q(&DataModule_Library->Database1);
        q.SetSQL(sql);
        q.ExecSQL();
    }
};
