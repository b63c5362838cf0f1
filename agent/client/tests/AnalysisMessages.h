// Analyses as the program tests write them into a content file, and their answers as a report
// carries them: one content message per question, each an analysis template with the question as
// its one property, and the retrieved properties of a report body read back by property key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Testing {

// One content message per question, each an analysis with the question as its one property,
// numbered from `firstId`, as the messages of a content file.
inline std::string PropertyMessages(const std::vector<std::string>& questions,
                                    std::uint64_t firstId) {
    std::ostringstream messages;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        std::string escaped;
        for (const char c : questions[i]) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        messages
            << (i ? ",\n" : "") << "{\"id\": " << firstId + i << ", \"subject\": \"Family question "
            << i
            << "\", \"relevance\": \"true\", \"type\": \"multipart/related; boundary=\\\"r\\\"\", "
            << "\"body\": \"--r\\nContent-Type: text/plain\\n\\nA family question.\\n--r\\n"
            << "Content-Type: application/x-Tarnel-Analysis-Template\\n\\n"
            << "Content-Type: multipart/digest; boundary=\\\"p\\\"\\n\\n--p\\n"
            << "Content-Type: application/x-Tarnel-RiDezevi-Property\\n"
            << "X-Property-ID: 1\\n\\n"
            << escaped << "\\n--p--\\n\\n--r--\"}";
    }
    return messages.str();
}

// A result value as a results file holds it: percent escapes decoded.
inline std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// An answer: ("A", value) or ("E", message).
using Answer = std::pair<std::string, std::string>;

// The retrieved properties' answers of a report body, by property key.
inline std::map<std::uint64_t, std::vector<Answer>> ReportedAnswers(const std::string& body) {
    std::map<std::uint64_t, std::vector<Answer>> answers;
    const std::size_t section = body.find("SiteSubType: RetrievedProperties");
    if (section == std::string::npos) return answers;
    const std::size_t start = body.find("\r\n\r\n", section);
    const std::size_t end = body.find("\r\n===", start);
    std::istringstream lines(body.substr(start + 4, end - start - 4));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t separator = line.find(": ");
        if (separator == std::string::npos) continue;
        std::string key = line.substr(0, separator);
        const std::string value = PercentDecoded(line.substr(separator + 2));
        std::string postfixes;
        while (!key.empty() && (key.back() < '0' || key.back() > '9')) {
            postfixes.insert(postfixes.begin(), key.back());
            key.pop_back();
        }
        if (key.empty()) continue;
        std::vector<Answer>& of = answers[std::stoull(key)];
        // The result-type lines ("i") have no counterpart in ovk's plain answers.
        if (postfixes.find('i') != std::string::npos) continue;
        if (postfixes.find('e') != std::string::npos)
            of.emplace_back("E", value);
        else if (postfixes != "m" || !value.empty())
            of.emplace_back("A", value);
    }
    return answers;
}

} // namespace Testing
