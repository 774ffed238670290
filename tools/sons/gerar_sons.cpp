// Writes the station's two sound files: Erro.wav (two falling tones, to be heard at the line) and Ok.wav
// (one short high tone). 16-bit mono PCM at 22050 Hz.
//
//   gerar_sons DIR

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

void tone(std::vector<int16_t>& s, double freq, double seconds, double volume) {
    const int n = static_cast<int>(seconds * kRate);
    const int fade = kRate / 200;  // 5 ms in and out, so the tone does not click
    for (int i = 0; i < n; ++i) {
        double env = 1.0;
        if (i < fade) env = static_cast<double>(i) / fade;
        if (n - i < fade) env = static_cast<double>(n - i) / fade;
        s.push_back(static_cast<int16_t>(volume * env * 32767.0 * std::sin(2.0 * M_PI * freq * i / kRate)));
    }
}

void silence(std::vector<int16_t>& s, double seconds) { s.insert(s.end(), static_cast<size_t>(seconds * kRate), 0); }

bool write(const std::string& path, const std::vector<int16_t>& s) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t data = static_cast<uint32_t>(s.size() * 2);
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(data);
    std::fwrite(s.data(), 2, s.size(), f);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gerar_sons DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<int16_t> erro, ok;
    tone(erro, 880, 0.18, 0.8);
    silence(erro, 0.06);
    tone(erro, 440, 0.30, 0.8);
    tone(ok, 1320, 0.12, 0.6);
    if (!write(dir + "/Erro.wav", erro) || !write(dir + "/Ok.wav", ok)) {
        std::perror("gerar_sons");
        return 1;
    }
    return 0;
}
