#pragma once

#include "l10n.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

class ChoiceModel;
class LocaleController;
class SipService;

// What the settings page and the About block read (the account editor has
// AccountEditor, the codec screen CodecListModel), and one operation per control, for the service
// and the language handed to QML (see provideQmlSingletons).
class SettingsState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("choice_model.h")
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariantList accountTiles READ accountTiles NOTIFY tilesChanged)
    Q_PROPERTY(bool showAllLinesSwitch READ showAllLinesSwitch NOTIFY changed)
    Q_PROPERTY(bool allLinesActive READ allLinesActive NOTIFY changed)
    Q_PROPERTY(bool autoAnswer READ autoAnswer NOTIFY changed)
    // While do not disturb is on anywhere: whether its calls are forwarded
    // rather than answered busy.
    Q_PROPERTY(bool doNotDisturbAnywhere READ doNotDisturbAnywhere NOTIFY changed)
    Q_PROPERTY(bool doNotDisturbForwards READ doNotDisturbForwards NOTIFY changed)
    Q_PROPERTY(ChoiceModel *delayChoice READ delayChoice CONSTANT)
    Q_PROPERTY(ChoiceModel *microphoneChoice READ microphoneChoice CONSTANT)
    Q_PROPERTY(ChoiceModel *speakerChoice READ speakerChoice CONSTANT)
    Q_PROPERTY(ChoiceModel *ringChoice READ ringChoice CONSTANT)
    Q_PROPERTY(bool autoRecord READ autoRecord NOTIFY changed)
    Q_PROPERTY(QString recordDir READ recordDir NOTIFY changed)
    Q_PROPERTY(QString defaultDir READ defaultDir WRITE setDefaultDir NOTIFY changed)
    Q_PROPERTY(QString recordFolderSubtitle READ recordFolderSubtitle NOTIFY changed)
    Q_PROPERTY(QString codecsSubtitle READ codecsSubtitle NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText WRITE setVersionText NOTIFY changed)
    Q_PROPERTY(QString aboutLine READ aboutLine NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QUrl promoUrl READ promoUrl CONSTANT)
    Q_PROPERTY(QString promoHost READ promoHost CONSTANT)

public:
    explicit SettingsState(QObject *parent = nullptr);
    ~SettingsState() override;

    // The lists are read, and followed, once QML has set the properties.
    void classBegin() override {}
    void componentComplete() override;

    QVariantList accountTiles() const { return tiles; }
    bool showAllLinesSwitch() const;
    bool allLinesActive() const;
    bool autoAnswer() const;
    bool doNotDisturbAnywhere() const;
    bool doNotDisturbForwards() const;
    ChoiceModel *delayChoice() const { return delays; }
    ChoiceModel *microphoneChoice() const { return microphone; }
    ChoiceModel *speakerChoice() const { return speaker; }
    ChoiceModel *ringChoice() const { return ring; }
    bool autoRecord() const;
    QString recordDir() const;
    QString defaultDir() const { return defaultFolder; }
    void setDefaultDir(const QString &dir);
    QString recordFolderSubtitle() const;
    QString codecsSubtitle() const;
    QString versionText() const { return version; }
    void setVersionText(const QString &text);
    QString aboutLine() const;
    // The error banner at the top; empty hides it.
    QString errorText() const;
    static QUrl promoUrl();
    static QString promoHost();

    // The account list and the all-lines switch.
    Q_INVOKABLE void setAllLinesActive(bool on);
    Q_INVOKABLE void useLine(const QString &uid);
    Q_INVOKABLE void deleteAccount(const QString &uid);
    Q_INVOKABLE QString deleteBody(const QString &uid) const;
    // Options the service stores as plain values: set, redraw, save.
    Q_INVOKABLE void setAutoAnswer(bool on);
    Q_INVOKABLE void setDoNotDisturbForwards(bool on);
    Q_INVOKABLE void setAutoAnswerDelay(int seconds);
    Q_INVOKABLE void setAutoRecord(bool on);
    // An empty folder is the default folder.
    Q_INVOKABLE void setRecordDir(const QString &dir);
    // The folder picker's start: the chosen folder, else the default one.
    Q_INVOKABLE QUrl pickerStart() const;
    Q_INVOKABLE void chooseRecordFolder(const QUrl &folder);
    // The audio devices.
    Q_INVOKABLE void refreshDevices();
    Q_INVOKABLE void chooseMicrophone(int id);
    Q_INVOKABLE void chooseSpeaker(int id);
    Q_INVOKABLE void chooseRing(int id);

    // Opens the promotional address; tells through linkFailed when the
    // launcher does not report success.
    Q_INVOKABLE void openPromo();
    // The launcher openPromo uses: true once the address is open. The
    // desktop's opener by default.
    std::function<QCoro::Task<bool>(const QUrl &)> launcher;

signals:
    void changed();
    // The list changes only when its content does, so that it is not
    // rebuilt by every notification of the service.
    void tilesChanged();
    void linkFailed(const QString &message);

private:
    QCoro::Task<> openLink(QUrl url);
    void reportLinkFailed(const QUrl &url);
    // Reads the service's lists again, then notifies.
    void refresh();
    AppLang lang() const;

    SipService &service;
    LocaleController &locale;
    QVariantList tiles;
    ChoiceModel *delays;
    ChoiceModel *microphone;
    ChoiceModel *speaker;
    ChoiceModel *ring;
    QString defaultFolder;
    QString version;
};
