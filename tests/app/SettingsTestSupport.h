// A settings window over a session in a temporary folder, and helpers that find and
// drive its widgets by their visible texts.
#pragma once

#include "SessionFakes.h"

#include "app/settings/SettingsWindow.h"
#include "core/settings/SettingsFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace hushmark::testing {

class SettingsFixture : public ::testing::Test {
protected:
    // Starts the session (with the real engine when asked) and opens the window.
    void open(bool realProtector = false)
    {
        harness.realProtector = realProtector;
        session = &harness.start();
        window = std::make_unique<SettingsWindow>(*session);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        harness.stop();
    }

    void showTab(SettingsWindow::Tab tab)
    {
        window->tabs()->setCurrentIndex(tab);
        sync();
    }
    QWidget* tab(SettingsWindow::Tab tab) const { return window->page(tab); }

    static void sync()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    template <typename T = QAbstractButton>
    static T* button(QWidget* in, const QString& text)
    {
        for (T* b : in->findChildren<T*>())
            if (b->text() == text && b->isVisibleTo(in->window())) return b;
        return nullptr;
    }

    static QLabel* label(QWidget* in, const QString& text)
    {
        for (QLabel* l : in->findChildren<QLabel*>())
            if (l->text() == text && l->isVisibleTo(in->window())) return l;
        return nullptr;
    }

    // The open alert with this object name, anywhere in the application.
    static QMessageBox* alert(const QString& name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == name && box->isVisible()) return box;
        return nullptr;
    }

    // Clicks the alert's button with this text.
    static bool answer(const QString& alertName, const QString& buttonText)
    {
        QMessageBox* box = alert(alertName);
        if (!box) return false;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == buttonText) {
                b->click();
                sync();
                return true;
            }
        return false;
    }

    Preferences saved() const { return SettingsFile::load(harness.settingsFile()); }

    SessionHarness harness;
    Session* session = nullptr;
    std::unique_ptr<SettingsWindow> window;
};

} // namespace hushmark::testing
