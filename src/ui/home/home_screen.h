#pragma once
// The home screen itself: when it is mounted it starts loading the lines and
// the history; it holds what the window shows once per run (the logo, the
// version, the default recording folder). Navigation, DialerState,
// LineSwitcher and CallPanelState serve the rest of the screen.

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class SipService;

class HomeScreen : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeScreenState)
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(QString defaultRecordingDir READ defaultRecordingDir NOTIFY changed)
    Q_PROPERTY(QUrl logoUrl READ logoUrl CONSTANT)

public:
    explicit HomeScreen(QObject *parent = nullptr);
    explicit HomeScreen(SipService &service, QObject *parent = nullptr);

    void classBegin() override {}
    // Starts the loads and, once the window has its options, the start-up
    // reads.
    void componentComplete() override;

    QString versionText() const { return version; }
    QString defaultRecordingDir() const { return recordingDir; }
    // The installed logo image, assets/icons/logo.png.
    static QUrl logoUrl();

signals:
    void changed();

private:
    void loadVersion();
    void loadDefaultDir();

    SipService &service;
    QString recordingDir;
    QString version;
};
