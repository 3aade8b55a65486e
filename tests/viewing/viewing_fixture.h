// What every viewing test sets up and takes down: its own working folder, the default
// show files, and afterwards no viewing choice, hook or headless state left behind.
#pragma once

#include "asset_folder.h"
#include "shell.h"
#include "show_viewing.h"
#include "test_support.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <gtest/gtest.h>

#include <string>

class ViewingFixture : public testing::Test {
protected:
    explicit ViewingFixture(const char* name) : name_(name) {}
    void SetUp() override
    {
        folder = MakeTempFolder(name_);
        ASSERT_FALSE(folder.empty());
        previous = EnterFolder(folder);
        SetAssetFolder(VORLAK_SHOW_FOLDER);
    }
    void TearDown() override
    {
        SetShowViewing({});
        SetCatchUpHook(nullptr);
        VirtualSetPresentHook(nullptr);
        ResetHeadlessShow();
        SetAssetFolder("");
        LeaveFolder(previous);
        RemoveFolder(folder);
    }

    std::string folder, previous;

private:
    const char* name_;
};
