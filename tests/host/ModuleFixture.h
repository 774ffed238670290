#pragma once

#include "PlantDbTest.h"

#include "DataModule.h"
#include "Module.h"
#include "Sessao.h"

// The module loaded, its Database1 attached to the test's connection as the host's handle.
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
};
