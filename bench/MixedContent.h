// Content that compresses about as site files and reports do, for the benchmarks that compress or
// expand it: lines of words drawn at random from a vocabulary, numbers and stretches of random
// bytes. The same size and seed always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace benchtools {

inline std::string MixedContent(std::size_t size, std::uint64_t seed = 2024) {
    std::mt19937_64 random(seed);
    std::vector<std::string> words;
    for (int i = 0; i < 4000; ++i) {
        std::string word;
        const int length = 2 + static_cast<int>(random() % 10);
        for (int j = 0; j < length; ++j)
            word.push_back(static_cast<char>('a' + random() % 26));
        words.push_back(word);
    }
    std::string content;
    content.reserve(size + 256);
    while (content.size() < size) {
        const auto kind = random() % 16;
        if (kind == 0) {
            for (int i = 0; i < 64; ++i)
                content.push_back(static_cast<char>(random()));
        } else if (kind < 4) {
            content += std::to_string(random() % 100000000) + ' ';
        } else {
            for (int i = 0; i < 12; ++i)
                content += words[random() % words.size()] + ' ';
            content += '\n';
        }
    }
    content.resize(size);
    return content;
}

} // namespace benchtools
