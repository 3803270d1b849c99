// szddpack: writes a file compressed in the "SZDD" format that the installer expands.
//   szddpack <input> <output>
// The output's name is the input's with its last character replaced by "_"; the header keeps
// the character replaced.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/testing/Szdd.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: szddpack <input> <output>\n";
        return 2;
    }
    const std::string input = argv[1];
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "szddpack: cannot read " << input << "\n";
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char missing = input.empty() ? '_' : input.back();
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << platform::testing::szddCompress(bytes, missing);
    if (!out) {
        std::cerr << "szddpack: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
