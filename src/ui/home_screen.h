#pragma once
// The main window's one screen: which page shows, the title bar's line status
// and line menu, the dialer's number and key handling, and the call panel.
// QML draws; the rules for what it draws live here, as small functions that
// take the service's state and give plain values.

#include "l10n.h"
#include "sip_account.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class CallPanelState;
class SipService;
struct ActiveCall;

// The pages, in this order. `history` is never the chosen page: asking for it
// opens or closes the history panel.
enum class Screen { dialer, history, contacts, settings };

namespace screen {

QString name(Screen page);
std::optional<Screen> byName(const QString &name);

// The status colours: grey, orange, green, red.
inline const QColor grey{0xFF9E9E9E};
inline const QColor orange{0xFFFB8C00};
inline const QColor green{0xFF43A047};
inline const QColor red{0xFFE53935};

struct StatusLook {
    QColor color;
    TextKey text;
};
// Colour and text of a registration status.
StatusLook statusOf(RegistrationStatus status);

// The chosen page, else the dialer with a registered line, else settings.
Screen currentPage(std::optional<Screen> chosen, bool registered);

// The chosen page after the user asks for page (never `history`): the same
// page again goes back to the dialer.
Screen chosenAfterGoto(Screen page, Screen current);

// Wide layout from 600 on: the history panel sits beside the page.
bool isWide(double width);

struct Badge {
    QColor color;
    QString text;
    bool arrow = false;
};
// The title bar's line status.
Badge statusBadge(SipService &service, AppLang lang);

// The line menu's heading, for example "Outgoing line  (2/3)".
QString switcherHeading(AppLang lang, bool allLinesActive, int registeredCount, int accountCount);

struct SwitcherEntry {
    QString uid;
    QString title;
    QColor dot;
    bool active = false;
};
QList<SwitcherEntry> switcherEntries(SipService &service);

// MM:SS, minutes not wrapping at 60: 75 s "01:15", 3725 s "62:05".
QString durationText(std::chrono::milliseconds duration);

// The dialer's notice under the number field; empty with a registered line.
QString dialerNotice(SipService &service, AppLang lang);

// Version name and build number joined by "+", or empty when either is missing.
QString versionText(const QString &name, const QString &build);

// A transfer sheet's result: the target to pass on as typed, or none when the
// sheet was cancelled or the text is blank.
std::optional<QString> transferTarget(const std::optional<QString> &sheetResult);

// Everything the call panel shows for the call in focus, and around it.
struct CallPanelView {
    struct Other {
        int id = -1;
        QString name;
        QString status;
    };
    bool present = false;
    int focusId = -1;
    bool ringing = false; // the focus call rings in: Answer and Reject
    bool incoming = false;
    QString label;
    QString lineTitle; // empty: not shown
    QString status;
    bool connected = false; // actions, notes and the compact pad
    bool muted = false;
    bool held = false;
    bool recording = false;
    bool transferring = false;
    QList<Other> otherBanners; // only while ringing
    std::optional<Other> waiting;
    QList<Other> heldTiles;
    bool gap = false;
    bool conferenceRow = false;
    bool mergeShown = false;
    int handOverId = -1;
    QString handOverHint;
};
CallPanelView callPanelView(SipService &service, AppLang lang);

// The ongoing-call bar's text: label, "  ·  ", then duration or phase.
QString ongoingBarText(SipService &service, AppLang lang);

} // namespace screen

// The home screen's state and operations, for the service and the language
// handed to QML (see provideQmlSingletons). It starts its loads when mounted:
// at the end of its QML creation, or by mount().
class HomeScreen : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_NAMED_ELEMENT(HomeScreenState)
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("call_panel_state.h")
    Q_PROPERTY(QString currentPage READ currentPageName NOTIFY changed)
    Q_PROPERTY(QString chosenPage READ chosenPageName NOTIFY changed)
    Q_PROPERTY(bool historyOpen READ historyOpen NOTIFY changed)
    Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY changed)
    Q_PROPERTY(bool canCall READ canCall NOTIFY changed)
    Q_PROPERTY(QString dialerNotice READ dialerNotice NOTIFY changed)
    Q_PROPERTY(bool showLineChip READ showLineChip NOTIFY changed)
    Q_PROPERTY(QString lineChipTitle READ lineChipTitle NOTIFY changed)
    Q_PROPERTY(QColor lineChipColor READ lineChipColor NOTIFY changed)
    Q_PROPERTY(QColor badgeColor READ badgeColor NOTIFY changed)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(bool badgeArrow READ badgeArrow NOTIFY changed)
    Q_PROPERTY(bool switcherHasMenu READ switcherHasMenu NOTIFY changed)
    Q_PROPERTY(bool switcherAllowed READ switcherAllowed NOTIFY changed)
    Q_PROPERTY(QString switcherTooltip READ switcherTooltip NOTIFY changed)
    Q_PROPERTY(QString switcherHeading READ switcherHeading NOTIFY changed)
    Q_PROPERTY(QVariantList switcherEntries READ switcherEntries NOTIFY changed)
    Q_PROPERTY(bool showCallPanel READ showCallPanel NOTIFY changed)
    Q_PROPERTY(bool showOngoingBar READ showOngoingBar NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(QString defaultRecordingDir READ defaultRecordingDir NOTIFY changed)
    Q_PROPERTY(bool alwaysOnTop READ alwaysOnTop NOTIFY changed)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(CallPanelState *panel READ panel NOTIFY changed)
    Q_PROPERTY(QUrl logoUrl READ logoUrl CONSTANT)

public:
    explicit HomeScreen(QObject *parent = nullptr);
    ~HomeScreen() override;

    // Subscribes to the service and starts the loads and the start-up reads.
    void mount();
    void classBegin() override {}
    void componentComplete() override;

    Screen currentPage() const;
    std::optional<Screen> chosenPage() const { return chosen; }
    QString currentPageName() const { return screen::name(currentPage()); }
    QString chosenPageName() const { return chosen ? screen::name(*chosen) : QString(); }
    bool historyOpen() const { return panelOpen; }
    QString number() const { return numberText; }
    void setNumber(const QString &text);
    bool canCall() const;
    QString dialerNotice() const;
    bool showLineChip() const;
    QString lineChipTitle() const;
    QColor lineChipColor() const;
    QColor badgeColor() const;
    QString badgeText() const;
    bool badgeArrow() const;
    bool switcherHasMenu() const;
    bool switcherAllowed() const;
    QString switcherTooltip() const;
    QString switcherHeading() const;
    QVariantList switcherEntries() const;
    bool showCallPanel() const;
    bool showOngoingBar() const;
    QString versionText() const { return version; }
    QString defaultRecordingDir() const { return recordingDir; }
    bool alwaysOnTop() const { return onTop; }
    QWindow *window() const { return win; }
    void setWindow(QWindow *window);
    CallPanelState *panel() const { return callPanel; }
    // The installed logo image, assets/icons/logo.png.
    static QUrl logoUrl();

    // Switches page, or opens and closes the history panel ("dialer",
    // "history", "contacts", "settings").
    Q_INVOKABLE void goTo(const QString &page);
    void goTo(Screen page);
    // Widens the window by the panel's 280 or narrows it again.
    void resizeForHistory(bool open);
    // A dial-pad key: DTMF while the call in focus is connected, else typed.
    Q_INVOKABLE void press(const QString &key);
    // Calls the number as it stands in the field.
    Q_INVOKABLE void call();
    // Enter in the number field: calls only with a registered line.
    Q_INVOKABLE void submitNumber();
    Q_INVOKABLE void backspace();
    // The ongoing-call bar: back to the dialer page, where the call shows.
    Q_INVOKABLE void returnToCall();
    // The history panel's pick and call actions.
    Q_INVOKABLE void pickNumber(const QString &number);
    Q_INVOKABLE void callNumber(const QString &number);
    // The transfer sheet closed: with the text, or cancelled (isNull).
    Q_INVOKABLE void finishTransfer(const QString &text, bool cancelled);
    // A phone-book entry's call button: the dialer page, then the call; the
    // number field stays as it is.
    Q_INVOKABLE void callContact(const QString &number);
    // Wide layout for the width the body has.
    Q_INVOKABLE bool wide(double width) const { return screen::isWide(width); }
    // The settings page's switch: sets the window, then stores "alwaysOnTop".
    Q_INVOKABLE void setAlwaysOnTop(bool on);

    void onChanged();
    void loadVersion();
    void loadDefaultDir();
    void loadStartupState();

signals:
    void changed();
    void windowChanged();

private:
    SipService &service;
    LocaleController &locale;
    CallPanelState *callPanel = nullptr;
    QPointer<QWindow> win;
    bool mounted = false;
    QString numberText;
    QString recordingDir;
    QString version;
    std::optional<int> lastCallId;
    bool onTop = false;
    bool panelOpen = false;
    std::optional<Screen> chosen;
};
