// Every text fits, in every language, at every size: each shared screen state
// (tests/support/screen_states) is shown in the smallest window and in a wide
// one, in Turkish, English and German (light only: the colour scheme does not
// change a size), and every shown text and control is measured.
//
// A text fails when it is cut (truncated without an ellipsis), when it is
// wider than its box without an ellipsis, or when it ends in an ellipsis and
// is not one of the texts that are elided on purpose (`elidedOnPurpose`). A
// text or control fails when it reaches outside the window, outside the dialog
// or sheet it is in, outside a column it is laid out in, or outside an item
// that clips it; and a button in a dialog or sheet fails when it sits on the
// dialog's edge. A text fails too when it is drawn smaller than `leastPixels`
// (its font's size times the scale the items around it draw it at).
#include "gui_fixture.h"
#include "l10n.h"
#include "qml_driver.h"
#include "screen_states.h"
#include "test_support.h"

#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace {

// Texts that the layout elides on purpose, by objectName: what the user or the
// other side wrote, which has no length limit and whose end can be read
// elsewhere.
struct Elided {
    const char *name;
    const char *why;
};
constexpr Elided elidedOnPurpose[] = {
    {"callLabel", "the other side's name or number, any length"},
    {"historyName", "a contact's name or a number from the history, any length"},
    {"recordFolderSubtitle",
     "the recording folder's path, any length; elided in the middle, both ends stay in view"},
};

bool elidedOnPurposeName(const QString &name) {
    for (const Elided &entry : elidedOnPurpose) {
        if (name == QLatin1String(entry.name))
            return true;
    }
    return false;
}

constexpr qreal slack = 0.5;
// The least room between a button and the edge of its dialog or sheet.
constexpr qreal edgeRoom = 4;
constexpr int elideNone = 3; // Text.ElideNone
// The smallest text the screens may draw: a badge's count (10 px) where the
// dialer shrinks a little to leave the window its least height.
constexpr qreal leastPixels = 9;

bool isText(const QQuickItem *item) {
    return item->inherits("QQuickText");
}

bool isChecked(const QQuickItem *item) {
    return isText(item) || item->inherits("QQuickControl");
}

// Effectively transparent items (a fading tooltip, say) are not seen.
bool seen(const QQuickItem *item) {
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->opacity() <= 0)
            return false;
    }
    return true;
}

// The item's objectName, or its type, after the objectNames of the items
// around it: "contactEditor/contactSave", "historyRow_2/<QQuickText>".
QString describe(const QQuickItem *item) {
    QStringList chain;
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (!at->objectName().isEmpty())
            chain.prepend(at->objectName());
    }
    // The popup's own object name: its item has none.
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->inherits("QQuickPopupItem") && at->parent() &&
            !at->parent()->objectName().isEmpty()) {
            chain.prepend(at->parent()->objectName());
            break;
        }
    }
    const QString own =
        item->objectName().isEmpty()
            ? QStringLiteral("<%1>").arg(QLatin1String(item->metaObject()->className()))
            : item->objectName();
    chain.append(own);
    return chain.join(QLatin1Char('/'));
}

QString rectText(const QRectF &r) {
    return QStringLiteral("x %1..%2, y %3..%4")
        .arg(r.left(), 0, 'f', 1)
        .arg(r.right(), 0, 'f', 1)
        .arg(r.top(), 0, 'f', 1)
        .arg(r.bottom(), 0, 'f', 1);
}

bool inside(const QRectF &inner, const QRectF &outer, bool horizontalOnly = false) {
    const bool across =
        inner.left() >= outer.left() - slack && inner.right() <= outer.right() + slack;
    if (horizontalOnly)
        return across;
    return across && inner.top() >= outer.top() - slack && inner.bottom() <= outer.bottom() + slack;
}

// What is wrong with one item, or nothing.
QStringList misfitsOf(const QQuickItem *item, const QQuickWindow &window) {
    QStringList found;
    const QString text = item->property("text").toString();
    const QString what =
        describe(item) + (text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text));
    if (isText(item)) {
        if (text.isEmpty())
            return found;
        const bool truncated = item->property("truncated").toBool();
        const int elide = item->property("elide").toInt();
        const qreal contentWidth = item->property("contentWidth").toReal();
        const qreal implicitWidth = item->implicitWidth();
        const QString widths = QStringLiteral("(width %1, content %2, implicit %3)")
                                   .arg(item->width(), 0, 'f', 1)
                                   .arg(contentWidth, 0, 'f', 1)
                                   .arg(implicitWidth, 0, 'f', 1);
        if (truncated && elide == elideNone)
            found << QStringLiteral("cut: %1 %2").arg(what, widths);
        else if (truncated && !elidedOnPurposeName(item->objectName()))
            found << QStringLiteral("elided: %1 %2").arg(what, widths);
        else if (elide == elideNone && contentWidth > item->width() + slack)
            found << QStringLiteral("wider than its box: %1 %2").arg(what, widths);
        const QFont font = item->property("font").value<QFont>();
        const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
        const qreal drawnAt = item->mapRectToScene(QRectF(0, 0, 0, 100)).height() / 100;
        if (size * drawnAt < leastPixels - slack)
            found << QStringLiteral("too small: %1 drawn %2 px high (font %3 px, scale %4)")
                         .arg(what)
                         .arg(size * drawnAt, 0, 'f', 1)
                         .arg(size, 0, 'f', 1)
                         .arg(drawnAt, 0, 'f', 2);
    }

    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF windowRect(0, 0, window.width(), window.height());
    if (!inside(rect, windowRect))
        found << QStringLiteral("outside the window: %1 at %2").arg(what, rectText(rect));
    bool inPopup = false;
    bool inColumn = false; // only the innermost column it leaves is named
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        const QRectF box = at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        if (at->inherits("QQuickFlickable")) {
            // Scrolled part-way out of view: the view cuts it on purpose.
            if (rect.top() < box.top() - slack || rect.bottom() > box.bottom() + slack)
                return {};
            if (!inside(rect, box, true))
                found << QStringLiteral("outside its scroll view %1: %2 at %3 (view %4)")
                             .arg(describe(at), what, rectText(rect), rectText(box));
        } else if (at->inherits("QQuickPopupItem") && !inPopup) {
            inPopup = true;
            if (!inside(rect, box))
                found << QStringLiteral("outside its dialog %1: %2 at %3 (dialog %4)")
                             .arg(describe(at), what, rectText(rect), rectText(box));
            else if (item->inherits("QQuickAbstractButton") && at->parent() &&
                     (at->parent()->inherits("QQuickDialog") ||
                      at->parent()->inherits("QQuickDrawer")) &&
                     !inside(rect, box.adjusted(edgeRoom, edgeRoom, -edgeRoom, -edgeRoom)))
                found << QStringLiteral("on the edge of its dialog %1: %2 at %3 (dialog %4)")
                             .arg(describe(at), what, rectText(rect), rectText(box));
        } else if (at->inherits("QQuickColumn") || at->inherits("QQuickColumnLayout")) {
            if (!inColumn && !inside(rect, box, true)) {
                inColumn = true;
                found << QStringLiteral("outside its column %1: %2 at %3 (column %4)")
                             .arg(describe(at), what, rectText(rect), rectText(box));
            }
        } else if (at->clip() && !inside(rect, box)) {
            found << QStringLiteral("cut by %1: %2 at %3 (clip %4)")
                         .arg(describe(at), what, rectText(rect), rectText(box));
        }
    }
    return found;
}

} // namespace

class TestFitGui : public QObject, private GuiFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(openGui(std::nullopt)); }

    void cleanupTestCase() { closeGui(); }

    void everyTextFits_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<AppLang>("lang");
        const QList<ScreenStates::State> states = ScreenStates::all();
        for (int i = 0; i < states.size(); ++i) {
            for (const ScreenStates::Size &size : ScreenStates::sizes()) {
                for (AppLang lang : l10n::languages) {
                    const QString tag = QStringLiteral("%1 %2 %3")
                                            .arg(states[i].name, size.name, l10n::storedName(lang));
                    QTest::newRow(qPrintable(tag)) << i << size.size << lang;
                }
            }
        }
    }

    void everyTextFits() {
        QFETCH(int, state);
        QFETCH(QSize, size);
        QFETCH(AppLang, lang);
        fake->reset();
        locale->set(lang);
        const ScreenStates::State shown = ScreenStates::all().at(state);
        window = ScreenStates::show(*engine, *service, shown, size);
        QVERIFY2(window, qPrintable(shown.name));
        QStringList problems;
        for (QQuickItem *item : QmlDriver(window).allItems()) {
            if (isChecked(item) && seen(item))
                problems += misfitsOf(item, *window);
        }
        closeWindow();
        locale->set(AppLang::en);
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("%1 at %2x%3 in %4: %5 misfits\n  %6")
                                .arg(shown.name)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(l10n::storedName(lang))
                                .arg(problems.size())
                                .arg(problems.join(QStringLiteral("\n  ")))));
    }
};

QTEST_MAIN(TestFitGui)
#include "tst_fit_gui.moc"
