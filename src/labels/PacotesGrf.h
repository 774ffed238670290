#pragma once

#include "db/Database.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>
#include <vector>

// Graphic packages: the stored graphics (logos, inspection stamps) that label layouts use are files in the
// printer's graphic format, kept in the plant database as packages of files. A layout names the packages it
// needs; before printing, the station sends their files to its printer, each file logged.
namespace grf {

// The layouts the items of an order print with: each item's own layout (else its material's), its secondary,
// reprocess and pallet layouts, and the company's homogeneous pallet layout. No nulls, no repetitions,
// ascending.
std::vector<double> LayoutsDaOrdem(zdb::Database& db, double idTabelaPcp, double codigoEmpresa);

// Whether any of those layouts needs a package that exists (the station then offers to load them).
bool OrdemPrecisaPacotes(zdb::Database& db, double idTabelaPcp, double codigoEmpresa);

// The packages the layouts name, ascending (a package named by several layouts once).
std::vector<double> PacotesDosLayouts(zdb::Database& db, const std::vector<double>& layouts);

struct Layout {
    double id = 0;
    QString descricao;
};
// The layouts, by number.
std::vector<Layout> Layouts(zdb::Database& db, const std::vector<double>& layouts);

struct Pacote {
    double id = 0;
    QString descricao;
    bool selecionado = false;
};
// Every package, by number, none chosen.
std::vector<Pacote> Pacotes(zdb::Database& db);

// Chooses exactly the packages among `necessarios` (in any order, repeated or not, existing or not).
void PreMarca(std::vector<Pacote>& pacotes, const std::vector<double>& necessarios);
void SelecionaTodos(std::vector<Pacote>& pacotes);
void DesmarcaTodos(std::vector<Pacote>& pacotes);
void InverteSelecao(std::vector<Pacote>& pacotes);
std::vector<double> Escolhidos(const std::vector<Pacote>& pacotes);

struct Arquivo {
    double id = 0;
    QString nome;
    QString descricaoPacote;
    bool selecionado = true;
    QString status;
};
// The files of the packages, by package and then by file, all chosen.
std::vector<Arquivo> ArquivosDosPacotes(zdb::Database& db, const std::vector<double>& pacotes);

// What sending one file gave: the log line for the operator and the file's status.
struct Resultado {
    bool enviado = false;
    QString linha;   // "SUCESSO: Arquivo x OK!" or "FALHA: ... Arquivo x"
    QString status;  // "Enviado com sucesso!" or "Falhou"
};

// Sends one file to the printer port: its content read from the database, written as it is (no line end),
// then the transfer logged in one transaction. GENERIC is not a port for graphics; only the accepted port
// forms are written to, each send bounded by the printer time-outs.
Resultado EnviaArquivo(zdb::Database& db, const Arquivo& arquivo, const QString& porta,
                       const QString& estacao);

// Sends the chosen files on a thread of its own, one after another, telling each result on the thread that
// started it (the screen stays live and shows the progress). Waits for the thread when destroyed.
class Envio final : public QObject {
    Q_OBJECT
public:
    Envio(zdb::Database& db, QString porta, QString estacao, QObject* parent = nullptr);
    ~Envio() override;

    // Starts sending these files (indices into the caller's list with their files); false while a send runs.
    bool Inicia(std::vector<std::pair<int, Arquivo>> arquivos);
    bool Enviando() const { return enviando_.load(); }

Q_SIGNALS:
    void Enviado(int indice, const grf::Resultado& resultado, int feitos, int total);
    void Terminou(int falhas);

private:
    zdb::Database& db_;
    QString porta_;
    QString estacao_;
    std::atomic<bool> enviando_{false};
    std::thread thread_;
};

}  // namespace grf
