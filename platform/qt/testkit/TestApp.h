#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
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

// Acts on the modal window of type T once it shows. It never blocks, so an
// act may ask for the next window before it closes its own; and it waits for
// the window itself, whatever the program lets run on its way there. The
// bound is generous, for a busy machine; past it, whatever modal window is up
// is rejected, so that the test fails instead of waiting on it for ever.
template <class T> void WhenModal(std::function<void(T&)> act, int ms = 60000)
{
    auto* poll = new QTimer;
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, act, ms] {
        QWidget* modal = QApplication::activeModalWidget();
        T* dialog = qobject_cast<T*>(modal);
        if (!dialog && waited->elapsed() < ms)
            return;
        poll->stop();
        poll->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " showed";
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        act(*dialog);
    });
    poll->start(20);
}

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
