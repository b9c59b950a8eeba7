// Loads every layout resource of every program and checks the panes that the
// programs' code finds by ID. A layout with an unknown class ID, a truncated stream or
// a missing pane fails here rather than when a user opens the window. What each program
// relies on comes from its ID header.
#include <InstallerIds.h>
#include <LinkwatchIds.h>
#include <TestAppIds.h>

#include <LControl.h>
#include <LException.h>
#include <LView.h>
#include <LWindow.h>
#include <Resources.h>
#include <UControlRegistry.h>
#include <UReanimator.h>
#include <URegistrar.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>

namespace {

// One program: its compiled resources and what its code relies on, from its ID header.
struct Program {
    const char* rsrc; // layouts/<rsrc>.rsrc
    std::span<const OwnClass> ownClasses;
    std::span<const FoundPane> foundPanes;
};

const Program kPrograms[] = {
    {"linkwatch", LinkwatchIds::kOwnClasses, LinkwatchIds::kFoundPanes},
    {"installer", InstallerIds::kOwnClasses, InstallerIds::kFoundPanes},
    {"FrameworkTestApp", TestAppIds::kOwnClasses, TestAppIds::kFoundPanes},
};

void RegisterStandIns(std::span<const OwnClass> inStandIns) {
    UControlRegistry::RegisterAMClasses();
    for (const OwnClass& own : inStandIns) {
        ClassIDT frameworkID = own.frameworkClassID;
        URegistrar::RegisterCreator(own.classID, [frameworkID](LStream* inStream) {
            return URegistrar::CreateObject(frameworkID, inStream);
        });
    }
}

std::string PaneName(PaneIDT inID) {
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((UInt32(inID) >> shift) & 0xFF);
        if (c < ' ' || c > '~')
            return std::to_string(inID);
        code += c;
    }
    return "'" + code + "'";
}
// Builds layout inID as a window or, when it is none, as a view inside inHost.
LPane* Build(ResIDT inID, LView& inHost) {
    try {
        return LWindow::CreateWindow(inID, nullptr);
    } catch (const LException& e) {
        if (e.GetErrorCode() != err_WrongClass)
            throw;
    }
    return UReanimator::CreateView(inID, &inHost, nullptr);
}

TEST(AllLayouts, EveryLayoutBuildsAndHoldsThePanesItsCodeFinds) {
    setenv("PP_DISPLAY", "headless", 1);
    for (const Program& program : kPrograms) {
        std::string path = std::string(LAYOUT_DIR) + "/" + program.rsrc + ".rsrc";
        SCOPED_TRACE(program.rsrc);
        ASSERT_FALSE(program.foundPanes.empty());
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " was not compiled";
        SInt16 ref = OpenResFileAtPath(path.c_str());
        ASSERT_GT(ref, 0) << path;
        RegisterStandIns(program.ownClasses);

        std::set<ResIDT> inFile;
        UseResFile(ref);
        for (SInt16 i = 1; i <= Count1Resources(FOUR_CHAR_CODE("PPob")); ++i) {
            UseResFile(ref);
            Handle h = Get1IndResource(FOUR_CHAR_CODE("PPob"), i);
            ResIDT id = 0;
            ResType type = 0;
            Str255 resName;
            GetResInfo(h, &id, &type, resName);
            inFile.insert(id);
        }
        std::multimap<ResIDT, const FoundPane*> required;
        for (const FoundPane& want : program.foundPanes)
            required.emplace(want.layout, &want);
        for (auto& [id, want] : required)
            EXPECT_TRUE(inFile.count(id)) << "layout " << id << " is missing";

        for (ResIDT id : inFile) {
            SCOPED_TRACE("layout " + std::to_string(id));
            LView host;
            LPane* root = nullptr;
            try {
                root = Build(id, host);
            } catch (const LException& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            ASSERT_NE(root, nullptr);
            auto [from, to] = required.equal_range(id);
            for (auto it = from; it != to; ++it) {
                const FoundPane& want = *it->second;
                const std::string name = "pane " + PaneName(want.pane);
                LPane* pane = root->FindPaneByID(want.pane);
                EXPECT_NE(pane, nullptr) << name << " is missing";
                if (pane && *want.className != '\0') {
                    EXPECT_EQ(pane->GetClassName(), want.className) << name;
                }
                if (pane && want.message != 0) {
                    auto* control = dynamic_cast<LControl*>(pane);
                    EXPECT_TRUE(control && control->GetValueMessage() == want.message)
                        << name << " does not broadcast " << PaneName(want.message);
                }
            }
            if (dynamic_cast<LWindow*>(root))
                delete root;
        }
        resources::closeFile(ref);
    }
}

} // namespace
