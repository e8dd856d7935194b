#pragma once

#include <QString>
#include <QTemporaryDir>

// Everything the program would keep for the user (settings, application support, caches,
// Trash) redirected into one temporary folder for the life of the sandbox.
class TestSandbox {
public:
    TestSandbox();
    ~TestSandbox();
    TestSandbox(const TestSandbox&) = delete;
    TestSandbox& operator=(const TestSandbox&) = delete;

    QString root() const;
    QString settingsFile() const;
    QString applicationSupport() const;
    // A fresh folder for the test's own files (created on demand under root()).
    QString path(const QString& relative) const;

private:
    QTemporaryDir dir_;
};

// Points XDG locations at a private temporary folder for the whole test process, so that no
// test can reach the real user's files even without a sandbox of its own.
void installProcessSandbox();
