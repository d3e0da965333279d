#pragma once
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

class QApplication;
class QWidget;
class QAbstractItemView;

// The shared visual styles. Screens refer to them by name, as QSS applied
// to a widget (apply) or as colours (GridColors) for painted parts such as
// grid footers. The holder is created once at start-up and never shown.
class TPublic_StyleControl : public QObject {
    Q_OBJECT
public:
    explicit TPublic_StyleControl(QObject* parent = nullptr);
    ~TPublic_StyleControl() override;

    // Font substitutions (宋体 and MS Sans Serif to Noto CJK), the default
    // look and the default edit style for the whole application. Safe to
    // call more than once.
    static void installApplicationStyle(QApplication& app);
    static void installFontSubstitutions();

    // 宋体 at a pixel height.
    static QFont songFont(int pixelSize, bool bold = false);

    // The named styles:
    //   cxDefaultEditStyleController1 (every edit control; installed on the application)
    //   GridTableViewStyleSheetDevExpress, cxGridTableViewStyleSheet_ZQ (table views)
    //   TreeListStyleSheet_ZQ (tree views)
    //   dxLayoutWebLookAndFeel2, dxLayoutWebLookAndFeel_BoldFont,
    //   dxLayoutWebLookAndFeel_withBorder, dxLayoutStandardLookAndFeel_ver,
    //   dxLayoutWeb_ReadOnly (group boxes and captions of a screen's layout)
    //   cxStyle11 (a single highlighted cell or row)
    // Unknown names give an empty text.
    static QString styleSheet(const QString& name);
    static QStringList styleNames();
    // Adds the named style to the widget's own style sheet; table views also
    // get alternating rows where the style has them.
    static void apply(QWidget* widget, const QString& name);
    // Whether a table view in the named style alternates its rows' colours.
    static bool alternatingRows(const QString& name);

    // Colours of a grid style, for what a style sheet cannot reach.
    struct GridColors {
        QColor background, content, oddRow, header, footer, group, groupBox, selection, selectionText, text;
        QFont font;
    };
    static GridColors gridColors(const QString& name);
    // Background and text of cxStyle11.
    static QColor cxStyle11Background() { return QColor(0xFE, 0xD5, 0x47); }
    static QColor cxStyle11Text() { return Qt::black; }
};

extern TPublic_StyleControl* Public_StyleControl;
