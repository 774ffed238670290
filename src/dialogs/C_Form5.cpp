/*
 * Supplies the base screens' skeleton and their Enter handling. CriaBarraFerramentas builds the
 * white tool-bar panel that TF_Global_Form5 and TFilter5 place above Corpo. TF_Single_Form5 adds
 * the Sair button and pop-up item, writes its objectName into a shared slot on each show, and
 * sends Enter pressed inside it to TeclaEnter::Trata. Trata then moves a grid's column, leaves the
 * key to the control, or walks the tab chain.
 */
#include "C_Form5.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <tuple>

namespace {
QString& telaAtiva() {
    // One string shared by every TF_Single_Form5 instance, created on first use.
    static QString s;
    return s;
}
}  // namespace

std::pair<QFrame*, QToolBar*> CriaBarraFerramentas(QWidget* dono) {
    auto* painel = new QFrame(dono);
    painel->setObjectName(QStringLiteral("Panel_ToolBar"));
    painel->setAutoFillBackground(true);
    QPalette pal = painel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    painel->setPalette(pal);
    auto* barLayout = new QVBoxLayout(painel);
    barLayout->setContentsMargins(2, 2, 2, 2);
    auto* barra = new QToolBar(painel);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    barLayout->addWidget(barra);
    return {painel, barra};
}

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    std::tie(Panel_ToolBar, ToolBar1) = CriaBarraFerramentas(this);
    layout->addWidget(Panel_ToolBar);
    Corpo = new QWidget(this);
    Corpo->setObjectName(QStringLiteral("Corpo"));
    CorpoLayout = new QVBoxLayout(Corpo);
    layout->addWidget(Corpo, 1);
}

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent) {
    // Pending window messages first, as the screen comes up.
    QCoreApplication::processEvents();
    B_Sair = new QPushButton(QStringLiteral("&Sair"), ToolBar1);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    // Without TabFocus the button is skipped by the Enter focus walk, and clicking it does not
    // take the focus.
    B_Sair->setFocusPolicy(Qt::NoFocus);
    ToolBar1->addWidget(B_Sair);
    connect(B_Sair, &QPushButton::clicked, this, &QDialog::close);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Sair1 = PopupMenu1->addAction(QStringLiteral("Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    connect(Sair1, &QAction::triggered, this, &QDialog::close);
    qApp->installEventFilter(this);
}

TF_Single_Form5::~TF_Single_Form5() {
    // It is cleared only if it still names this screen, so destroying an earlier screen keeps a
    // later screen's name.
    if (telaAtiva() == objectName()) telaAtiva().clear();
}

QString TF_Single_Form5::TelaAtiva() { return telaAtiva(); }

void TF_Single_Form5::showEvent(QShowEvent* event) {
    telaAtiva() = objectName();
    TF_Global_Form5::showEvent(event);
}

void TF_Single_Form5::contextMenuEvent(QContextMenuEvent* event) { PopupMenu1->exec(event->globalPos()); }

bool TF_Single_Form5::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w != this && !isAncestorOf(w))) return false;
    return TeclaEnter::Trata(this, w, true);
}

namespace TeclaEnter {

bool Trata(QWidget* form, QWidget* focused, bool memoKeepsEnter) {
    // The key reaches an item view's viewport or a line edit inside a composite control: look at the
    // control that has the focus.
    QWidget* w = QApplication::focusWidget();
    // Falls back to the watched widget when nothing inside the form has the focus.
    if (!w || (w != form && !form->isAncestorOf(w))) w = focused;
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        // A view marked gradeBiblioteca keeps Enter. A view that is not a table, or a table
        // without a model, also keeps it, through the return false below.
        if (view->property("gradeBiblioteca").toBool()) return false;
        if (auto* table = qobject_cast<QTableView*>(view); table && table->model()) {
            const QModelIndex cur = table->currentIndex();
            const int cols = table->model()->columnCount();
            if (cols > 0) {
                const int row = cur.isValid() ? cur.row() : 0;
                // The column wraps on the same row. With 4 columns and column 3 current, (3 + 1) %
                // 4 = 0. With no current cell, the move goes to row 0, column 0.
                const int col = cur.isValid() ? (cur.column() + 1) % cols : 0;
                table->setCurrentIndex(table->model()->index(row, col));
            }
            // The key counts as taken even when the model has no columns.
            return true;
        }
        return false;
    }
    if (memoKeepsEnter && (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))) return false;
    // The next control in tab order that can take the focus.
    for (QWidget* next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain()) {
        // Skips controls without tab focus, disabled or hidden ones, those outside the form and
        // those that forward focus to a proxy. The loop stops after one full turn of the chain.
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible() &&
            form->isAncestorOf(next) && next->focusProxy() == nullptr) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    // Enter is taken even when no control qualified and the focus stayed put.
    return true;
}

}  // namespace TeclaEnter
