#pragma once

#include "PlantDbTest.h"

#include "DataModule.h"
#include "db/Connection.h"

// A data module whose Database1 borrows the test's connection and carries the host's parameters, as after
// DBSync (without the rest of the module).
class ModuleFixtureDialogs : public testsupport::BothBackends {
protected:
    void SetUp() override {
        BothBackends::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        DataModule_Library = new TDataModule_Library;
        zdb::ConnectionParams p = db().params();
        p.password.clear();
        DataModule_Library->Database1.SetParams(p.toList(false));
        DataModule_Library->Database1.AttachHandle(&conn());
    }
    void TearDown() override {
        delete DataModule_Library;
        DataModule_Library = nullptr;
        BothBackends::TearDown();
    }
};
