// Base screens, the base login and HabilitaControles, driven offscreen.

#include "ModuleFixtureDialogs.h"

#include "C_Filter5.h"
#include "C_Form5.h"
#include "C_Login.h"
#include "Controles.h"
#include "GuiTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

// Exercises HabilitaControles, the base screen TF_Single_Form5, the base dialog TFilter5 and the
// login TCF_Login. The HabilitaControles tests build nested widget trees and check which widget
// kinds become read-only, which become disabled, and that a QDialog child is left untouched.
// Screen builds a visible, active form with two line edits, a grid and a memo in Corpo; the
// Enter-navigation and close tests share it. Modal dialogs are driven through
// testsupport::OnNextModal, whose callback acts on the dialog while exec runs. BaseLogin runs once
// per backend through ModuleFixtureDialogs, which attaches the test connection to
// DataModule_Library's Database1.
TEST(HabilitaControles, ReachesEveryLevelAndTreatsEachKind) {
    QWidget tela;
    auto* grupo = new QGroupBox(&tela);
    auto* painel = new QFrame(grupo);
    auto* edit = new QLineEdit(painel);
    auto* spin = new QSpinBox(painel);
    auto* botao = new QPushButton(painel);
    auto* check = new QCheckBox(painel);
    auto* radio = new QRadioButton(painel);
    auto* data = new QDateEdit(painel);
    auto* combo = new QComboBox(painel);
    auto* grade = new QTableView(&tela);
    auto* memo = new QPlainTextEdit(&tela);
    auto* rotulo = new QLabel(painel);

    // The tree is three levels deep (tela, grupo, painel), so the checks below also show that the
    // routine recurses through containers while leaving the containers and the label enabled.
    HabilitaControles(&tela, false);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(edit->isEnabled()) << "a line edit becomes read-only and stays enabled";
    for (QWidget* w : std::initializer_list<QWidget*>{spin, botao, check, radio, data, combo, grade, memo})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(rotulo->isEnabled());
    EXPECT_TRUE(painel->isEnabled());
    EXPECT_TRUE(grupo->isEnabled());
    auto* inner = spin->findChild<QLineEdit*>();
    // Stops the test before the dereference below if the spin box has no inner line edit.
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(inner->isReadOnly()) << "the routine does not reach inside a spin box";

    // Calling it with true on the same tree reverses both effects: read-only is cleared and every
    // disabled kind is enabled again.
    HabilitaControles(&tela, true);
    EXPECT_FALSE(edit->isReadOnly());
    for (QWidget* w : std::initializer_list<QWidget*>{spin, botao, check, radio, data, combo, grade, memo})
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
}

// A dialog the screen owns is another window: disabling the screen leaves it usable (a message shown after the
// screen was disabled can still be answered).
TEST(HabilitaControles, LeavesTheScreensOwnDialogsAlone) {
    QWidget tela;
    auto* botao = new QPushButton(&tela);
    auto* dialogo = new QDialog(&tela);
    auto* ok = new QPushButton(dialogo);
    auto* painel = new QFrame(dialogo);
    auto* edit = new QLineEdit(painel);
    // The dialog is a child of tela, so it lies inside the tree being walked. Both its direct
    // button and a line edit nested in a frame inside it must come out unchanged.
    HabilitaControles(&tela, false);
    EXPECT_FALSE(botao->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(edit->isReadOnly());
}

namespace {

// Holds a shown TF_Single_Form5 and adds its own widgets to the form's Corpo. The model has 2 rows
// and 3 columns, so index(1, 2) is the last cell of the last row.
struct Screen {
    TF_Single_Form5 form;
    QLineEdit* a;
    QLineEdit* b;
    QTableView* grade;
    QPlainTextEdit* memo;
    QStandardItemModel model{2, 3};
    Screen() {
        a = new QLineEdit(form.Corpo);
        a->setObjectName(QStringLiteral("EditA"));
        b = new QLineEdit(form.Corpo);
        b->setObjectName(QStringLiteral("EditB"));
        grade = new QTableView(form.Corpo);
        grade->setModel(&model);
        memo = new QPlainTextEdit(form.Corpo);
        // The Enter test expects focus to go from a to b, and both widgets sit next to each other
        // in the layout.
        for (QWidget* w : std::initializer_list<QWidget*>{a, b, grade, memo}) form.CorpoLayout->addWidget(w);
        form.setObjectName(QStringLiteral("F_Teste"));
        form.show();
        // Without an active window, setFocus and hasFocus would not take effect under the
        // offscreen platform.
        QApplication::setActiveWindow(&form);
    }
};

}  // namespace

TEST(BaseScreens, EnterMovesFocusExceptInGridsAndMemos) {
    Screen s;
    s.a->setFocus();
    QTest::keyClick(s.a, Qt::Key_Return);
    EXPECT_TRUE(s.b->hasFocus());

    s.grade->setFocus();
    // Starting at row 1, column 2, Return wraps to column 0 of the same row. Enter then steps to
    // column 1, so both keys move one column and keep focus in the grid.
    s.grade->setCurrentIndex(s.model.index(1, 2));
    QTest::keyClick(s.grade, Qt::Key_Return);
    EXPECT_EQ(s.grade->currentIndex().column(), 0) << "from the last column to the first";
    EXPECT_EQ(s.grade->currentIndex().row(), 1);
    QTest::keyClick(s.grade, Qt::Key_Enter);
    EXPECT_EQ(s.grade->currentIndex().column(), 1);
    EXPECT_TRUE(s.grade->hasFocus());

    s.memo->setFocus();
    // In the memo, Return inserts a line break instead of moving focus, which leaves the text as
    // "linha\n".
    QTest::keyClicks(s.memo, QStringLiteral("linha"));
    QTest::keyClick(s.memo, Qt::Key_Return);
    EXPECT_TRUE(s.memo->hasFocus());
    EXPECT_EQ(s.memo->toPlainText(), QStringLiteral("linha\n"));
    // The screen's object name is set to F_Teste in Screen.
    EXPECT_EQ(TF_Single_Form5::TelaAtiva(), QStringLiteral("F_Teste"));
}

TEST(BaseScreens, SairClosesTheScreen) {
    Screen s;
    ASSERT_TRUE(s.form.isVisible());
    s.form.B_Sair->click();
    EXPECT_FALSE(s.form.isVisible());
    // The form is shown again so that the menu action is tested on a visible screen.
    s.form.show();
    s.form.Sair1->trigger();
    EXPECT_FALSE(s.form.isVisible());
}

TEST(BaseDialog, OkAndCancelLeaveTheControlThenClose) {
    // Runs the same scenario twice, on a fresh dialog each time. SpeedButton2 must return Accepted
    // and SpeedButton1 must return Rejected.
    for (bool ok : {true, false}) {
        TFilter5 d;
        auto* edit = new QLineEdit(d.Corpo);
        auto* other = new QLineEdit(d.Corpo);
        d.CorpoLayout->addWidget(edit);
        d.CorpoLayout->addWidget(other);
        struct FocusOut final : QObject {
            bool left = false;
            // Returning false lets the focus-out event still reach the edit.
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::FocusOut) left = true;
                return false;
            }
        } watch;
        edit->installEventFilter(&watch);
        bool& left = watch.left;
        int result = -1;
        // The callback runs while exec is modal. It puts focus back on edit and resets left, so
        // that only the focus loss caused by the button click is counted.
        testsupport::OnNextModal act([&](QWidget*) {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_TRUE(other->hasFocus()) << "Enter moves to the next control";
            edit->setFocus();
            left = false;
            (ok ? d.SpeedButton2 : d.SpeedButton1)->click();
        });
        result = d.exec();
        EXPECT_EQ(result, ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_TRUE(left) << "the focused control's exit handling ran";
    }
}

class BaseLogin : public ModuleFixtureDialogs {};

TEST_P(BaseLogin, PasswordIsTypedInLowerCaseAndCheckedOnItsOwnConnection) {
    TCF_Login login;
    login.show();
    login.Edit2->setFocus();
    // Upper-case keystrokes must come out as lower-case text in the password field.
    QTest::keyClicks(login.Edit2, QStringLiteral("OPERADOR"));
    EXPECT_EQ(login.Edit2->text(), QStringLiteral("operador"));
    EXPECT_EQ(login.Edit2->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(login.ConectaLogin(QStringLiteral("OPERADOR"), login.Edit2->text()));
    EXPECT_TRUE(login.Database_Login.Connected());
    EXPECT_FALSE(login.Database_Login.Params().join(u'\n').contains(QStringLiteral("PASSWORD")))
        << "the password does not stay in the parameters";
    // A wrong password must fail and leave Database_Login disconnected. A later valid pair must
    // still connect.
    EXPECT_FALSE(login.ConectaLogin(QStringLiteral("OPERADOR"), QStringLiteral("OPERADOR")));
    EXPECT_FALSE(login.Database_Login.Connected());
    EXPECT_TRUE(login.ConectaLogin(QStringLiteral("supervisor"), QStringLiteral("supervisor")));
    // The module's own connection is the host's handle throughout.
    EXPECT_TRUE(DataModule_Library->Database1.HandleAttached());
    EXPECT_EQ(&DataModule_Library->Database1.connection(), &conn());
}

// Instantiates the BaseLogin tests once per database backend.
INSTANTIATE_BOTH_BACKENDS(BaseLogin);
