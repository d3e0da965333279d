#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class BatchTableModel;
class QWidget;

// Binds editors of a card to the fields of one row of a list's batch table:
// the card has no data of its own. Text typed into an editor stays in the
// editor (the row is "being edited") until post() writes it into the row.
// Several editors may show the same field; typing in one shows in the others.
class RowBinder : public QObject {
    Q_OBJECT
public:
    RowBinder(BatchTableModel* model, int row, QObject* parent = nullptr);

    // QLineEdit, QPlainTextEdit or QTextEdit (plain text). The editor takes
    // the column's length and refuses control characters.
    void bind(QWidget* editor, const QString& field);

    void setRow(int row);
    int row() const { return m_row; }
    BatchTableModel* model() const { return m_model; }

    // Shows the row's values.
    void load();
    // True while an editor holds text that the row does not.
    bool isEditing() const;
    // Writes the editors' text into the row (only what differs).
    void post();

    static QString editorText(const QWidget* editor);
    static void setEditorText(QWidget* editor, const QString& text);

private:
    struct Binding {
        QPointer<QWidget> editor;
        QString field;
    };
    QString rowText(const QString& field) const;
    void propagate(QWidget* from);

    QPointer<BatchTableModel> m_model;
    int m_row;
    QList<Binding> m_bindings;
    bool m_loading = false;
};
