/*
 * Feeds damaged JSON text to the salvage functions and compares what they keep with hand-written
 * lists. Members are flattened to name=value strings, so one comparison covers names, values and
 * order. A damaged stretch costs the members it touches, while later ones are still found.
 */
#include "platform/JsonSalvage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> memberNames(const char* text)
{
    std::vector<std::string> names;
    // dump() writes compact JSON, so a text keeps its quotes and cannot be mistaken for a number.
    for (const auto& [name, value] : JsonSalvage::objectMembers(text))
        names.push_back(name + "=" + value.dump());
    return names;
}

} // namespace

TEST(JsonSalvage, EveryMemberThatParsesOnItsOwnIsKeptInOrder)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> kept;
    };
    // A member that follows garbage directly is lost, and reading resumes after a comma: in the
    // start case a goes with the xx before it, while b and c are kept.
    const Case cases[] = {
        {"whole", R"({"a":{"t":[1]},"b":"x"})", {R"(a={"t":[1]})", R"(b="x")"}},
        {"cut inside a member", R"({"a":{"t":[1]},"b":{"t":[2)", {R"(a={"t":[1]})"}},
        {"cut after a member", R"({"a":{"t":[1]},)", {R"(a={"t":[1]})"}},
        {"cut inside a name", R"({"a":1,"b)", {"a=1"}},
        // A bare number at the end may have lost digits.
        {"cut after a number", R"({"a":"x","b":12)", {R"(a="x")"}},
        {"garbage in the middle", R"({"a":{"t":[1]},"b":{"t"#%&garbage!!"c":{"t":[3]},"d":{}})",
         {R"(a={"t":[1]})", R"(d={})"}},
        {"garbage spanning a whole member", "{\"a\":1,\"b\xff\xfe\":{]]]]},\"c\":3}", {"a=1", "c=3"}},
        {"garbage at the start", R"(xx"a":1,"b":2,"c":3})", {"b=2", "c=3"}},
        // The nested members of a damaged one read as members too; the caller judges their form.
        {"nested members after damage", R"({"a":1,#"n":"x","r":3},"c":2})", {"a=1", "r=3", "c=2"}},
        {"a quote inside a text", R"({"a":"say \"x\",\"y\"","b":2})", {R"(a="say \"x\",\"y\"")", "b=2"}},
        {"empty", "", {}},
        {"not an object", "[1,2]", {}},
        {"a closing brace before the end", R"({"a":1}},"b":2})", {"a=1", "b=2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memberNames(c.text), c.kept) << c.name;
}

TEST(JsonSalvage, ArrayElementsAreKeptAsFarAsTheyParse)
{
    std::vector<std::string> kept;
    // The unclosed object is dropped and c after it is kept; d lacks its closing quote and is
    // dropped too.
    for (const auto& value : JsonSalvage::arrayElements(R"(["a","b",{"x":]],"c","d)"))
        kept.push_back(value.dump());
    EXPECT_EQ(kept, (std::vector<std::string>{R"("a")", R"("b")", R"("c")"}));
}
