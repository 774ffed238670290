#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

// The weight file another program writes for the station (the line's setting arquivo_balanca): the
// current weight on its first line, the file taken away once read so that the program writes the next.
//
// The file lives in the folder the installation names (setting devices/scale_file_folder, by default the
// folder "balanca" in the station's own folder): of the configured name only its last part (after "/" or
// "\") counts, so a value in the database cannot point the station at any other file. Only a regular file
// is read (never through a symbolic link), and only a file just read is removed, and only while it is still
// that file: a newer one written meanwhile stays for the next reading.
class ArquivoPeso final {
public:
    // The installation's folder for weight files.
    static QString Pasta();
    // The file a configured name stands for in that folder; empty when the name has no file name (blank,
    // ".", "..", a name ending in a separator).
    static QString Caminho(const QString& configurado);

    explicit ArquivoPeso(const QString& configurado);
    const QString& caminho() const { return caminho_; }

    // The first line of the file as written, without its line break (at most 256 characters); nothing when
    // there is no such regular file or it cannot be read.
    std::optional<QString> LePrimeiraLinha();
    // Removes the file last read by LePrimeiraLinha, when the file at the path is still the one read (same
    // file, size and modification time). False when nothing was removed.
    bool RemoveLido();

private:
    struct Identidade {
        dev_t dispositivo = 0;
        ino_t inode = 0;
        off_t tamanho = 0;
        long long modificadoNs = 0;
        bool operator==(const Identidade&) const = default;
    };

    QString caminho_;
    std::optional<Identidade> lido_;
};
