// Fuzz target: bytes as a document of the user-interface channel. It goes through the test for
// a report of the program's state and, parsed, through the receiving walks of both catalogues.
// Only the failures that the messages define may come out: the parser's, the numeral readers',
// the time and duration readers' and the character-set conversions' (a byte string of the local
// character set that is no valid UTF-8 in the document). Every message read must
// write a document that reads back as the same message, written the same.
#include "agent/ui/messages/UIDocuments.h"
#include "foundation/core/stacks/StackExceptions.h"
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/formats/xml/XMLDurationParser.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/text/grammar/ParsingFailure.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/timeparse/TimeTextErrors.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <variant>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string Str(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// Runs `work`; the failures the messages define are fine, any other ends the run.
template <class Work>
void Guarded(Work work) {
    try {
        work();
    } catch (const FormatError&) {
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {
    } catch (const XMLDurationError&) {
    } catch (const ParsingFailure&) {
    } catch (const StackFull&) {
    } catch (const NoSuchDate&) {
    } catch (const NoSuchTimeOfDay&) {
    } catch (const WrongDayOfWeek&) {
    } catch (const NoTimeZone&) {
    } catch (const UnixPlatform::MultiByteToWideConvertError&) {
    } catch (const UnixPlatform::WideToMultiByteConvertError&) {
    } catch (const InvalidTextEncoding&) {
    } catch (const std::exception& unexpected) {
        std::fprintf(stderr, "unexpected %s\n", DemangledTypeName(typeid(unexpected)));
        std::abort();
    } catch (...) {
        std::abort();
    }
}

// The message written, read back and written again gives the same document.
template <class Variant>
void CheckRewrite(const Variant& message) {
    std::visit(
        [](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            const std::string once = Str(ConvertToXML(m).Ref());
            const std::unique_ptr<XMLElement> root =
                SimpleXML::ParseXMLToTree(EncodingCast<UStringRef<UTF8>>(once));
            Check(root->Children().size() == 1);
            const M again = ReadMessageElement<M>(root->Children().front());
            Check(Str(ConvertToXML(again).Ref()) == once);
        },
        message);
}

template <class Variant>
void Walk(const XMLElement& root) {
    Guarded(
        [&] { ReadUIMessages<Variant>(root, [](Variant&& message) { CheckRewrite(message); }); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The locale of the run's environment, so that a run under LC_ALL=C and one under a UTF-8
    // locale take the two ways of the character-set conversions.
    static const bool localeTaken = std::setlocale(LC_ALL, "") != nullptr;
    (void)localeTaken;
    const UStringRef<UTF8> text(data, data + size);
    Guarded([&] { ReadChildUIAppState(text); });
    std::unique_ptr<XMLElement> root;
    Guarded([&] { root = SimpleXML::ParseXMLToTree(text); });
    if (!root) return 0;
    Walk<ClientToUIMessage>(*root);
    Walk<UIToClientMessage>(*root);
    return 0;
}
