#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace platform::testkit {

// Ends the application when the tests are over, before the process's exit
// handlers take down the toolkit's own statics under it.
class TestAppEnvironment final : public ::testing::Environment {
public:
    explicit TestAppEnvironment(std::unique_ptr<QApplication>& app) : m_app(app) {}
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication>& m_app;
};

} // namespace platform::testkit

// The one application object of the widget tests.
inline QApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app;
    if (!app) {
        app = std::make_unique<QApplication>(argc, argv);
        ::testing::AddGlobalTestEnvironment(new platform::testkit::TestAppEnvironment(app));
    }
    return *app;
}
