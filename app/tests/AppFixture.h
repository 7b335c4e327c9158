#pragma once

#include "app/DeployApp.h"
#include "app/MainFrame.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/qt/testkit/TestApp.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace app::testkit {

// A prompt that also notes what the frame's panes showed when it was asked.
class WatchingPrompt final : public platform::Prompt {
public:
    using Prompt::Ask;
    int Ask(const platform::PromptRequest& request) override
    {
        texts.push_back(request.text);
        if (frame)
            panes.push_back(frame->StatusText(2).toStdString() + " | " + frame->StatusText(3).toStdString());
        return platform::DefaultAnswer(request.buttons, request.defaultButton);
    }
    // Whether a message began with `start`.
    bool Said(const std::string& start) const
    {
        for (const std::string& text : texts)
            if (text.rfind(start, 0) == 0)
                return true;
        return false;
    }
    app::CMainFrame* frame = nullptr;
    std::vector<std::string> texts;
    std::vector<std::string> panes;
};

// The program's surroundings in the folder `root`: locks, system and device
// trees, home and executable of its own; settings and prompt are the caller's.
inline CDeployApp::Environment TestEnvironment(const std::filesystem::path& root)
{
    CDeployApp::Environment env;
    env.lockFolder = (root / "locks").string();
    env.sysRoot = (root / "sys").string();
    env.devRoot = (root / "dev").string();
    env.homeFolder = (root / "home").string();
    env.executablePath = (root / "bin/quorvel").string();
    return env;
}

// Programs started in a folder of their own: settings in memory, locks and
// ports of a test tree.
class AppTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() /
               ("deploy-app-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" +
                std::to_string(::getpid())); // other test runs on the machine keep their own
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "locks");
        std::filesystem::create_directories(root / "sys");
        std::filesystem::create_directories(root / "home");
    }
    void TearDown() override
    {
        apps.clear();
        std::filesystem::remove_all(root);
    }

    using Seed = std::function<void(platform::MemoryProfile&)>;

    CDeployApp& Start(std::vector<std::string> args = {}, const Seed& seed = {})
    {
        CDeployApp::Environment env = TestEnvironment(root);
        auto profile = std::make_unique<platform::MemoryProfile>();
        if (seed)
            seed(*profile);
        profiles.push_back(profile.get());
        env.profile = std::move(profile);
        env.openWithDesktop = [this](const std::string& target) {
            opened.push_back(target);
            return true;
        };
        WatchingPrompt* watching = nullptr;
        if (!messageBoxes) {
            auto prompt = std::make_unique<WatchingPrompt>();
            watching = prompt.get();
            prompts.push_back(watching);
            env.prompt = std::move(prompt);
        }
        apps.push_back(std::make_unique<CDeployApp>(std::move(args), std::move(env)));
        EXPECT_TRUE(apps.back()->InitInstance());
        if (watching)
            watching->frame = &apps.back()->Frame();
        return *apps.back();
    }

    static bool MenuShown(CDeployApp& program, const QString& title)
    {
        for (QAction* action : program.Frame().menuBar()->actions())
            if (action->text() == title)
                return action->isVisible();
        return false;
    }

    // Lets the window's thread run until `done` or the time is up.
    static bool PumpUntil(const std::function<bool()>& done, int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    template <class T> static T* Control(QWidget& dialog, int id) { return dialog.findChild<T*>(QString::number(id)); }
    // Acts on the modal window of type T once it shows (WhenModal).
    template <class T> static void WhenShown(std::function<void(T&)> act, int ms = 60000)
    {
        platform::testkit::WhenModal<T>(std::move(act), ms);
    }

    // The file dialog takes `path` and closes.
    static void ChooseFile(QFileDialog& chooser, const std::filesystem::path& path)
    {
        // the name box itself: a selection may be overtaken by the folder's loading
        const QString name = QString::fromStdString(path.string());
        chooser.selectFile(name);
        if (auto* edit = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(name);
        QMetaObject::invokeMethod(&chooser, "accept");
    }

    std::filesystem::path root;
    // The program's own message boxes, for tests of what the user sees of them.
    bool messageBoxes = false;
    std::vector<std::unique_ptr<CDeployApp>> apps;
    std::vector<platform::MemoryProfile*> profiles;
    std::vector<WatchingPrompt*> prompts;
    std::vector<std::string> opened; // what the desktop was asked to open
};

} // namespace app::testkit
