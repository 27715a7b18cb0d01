// ByteSource on its own: plain bytes pass through, gzip members inflate one
// after another, and a cut stream, a line or an input past its bound and a
// missing bgzip marker each end the data with what went wrong.
#include "formats/byte_source.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

#include "core/owned_file.hpp"
#include "core/sha256.hpp"
#include "support/gzip_text.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::gzipped;
using testing_support::ScratchDirectory;

// What one pass over an input leaves behind: the bytes handed out and the state of the source
// after its last read.
struct Drained {
    std::string bytes;
    StreamError error;
    bool compressed;
    bool bgzip;
    bool marker;
    std::uint64_t bytesRead;
    std::string digest;
};

// Everything the source hands out for a file of content, in reads of 7 bytes.
Drained drain(const std::string& content, ByteSourceBounds bounds = {1000, 100000})
{
    ScratchDirectory scratch;
    scratch.write("input", content);
    const UniqueDescriptor file(::open((scratch / "input").c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) throw std::runtime_error("cannot open the fixture");
    ByteSource source(file.get(), bounds);
    Drained drained;
    // A buffer this small makes the source carry its state across many reads, also within a line
    // and within a gzip member.
    unsigned char buffer[7];
    // A result of zero or less ends the loop, at the end of the data as well as on a failure; only
    // error() tells the two apart.
    for (int got; (got = source.read(buffer, sizeof buffer)) > 0;)
        drained.bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    // The state is asked for only after the last read, because the digest, the byte count and the
    // end marker depend on the input having been read to its end.
    drained.error = source.error();
    drained.compressed = source.isCompressed();
    drained.bgzip = source.isBgzip();
    drained.marker = source.endsWithBgzipMarker();
    drained.bytesRead = source.bytesRead();
    drained.digest = source.digest();
    return drained;
}

const std::string text = ">chr1 a title\nACGTACGTNNacgt\n>chr2\nGGCC\n";

TEST(ByteSource, PassesPlainBytesThroughAndChecksumsThem)
{
    const Drained drained = drain(text);
    EXPECT_EQ(drained.bytes, text);
    EXPECT_EQ(drained.error, StreamError::none);
    EXPECT_FALSE(drained.compressed);
    EXPECT_EQ(drained.bytesRead, text.size());
    EXPECT_EQ(drained.digest, sha256Hex(text));
}

TEST(ByteSource, InflatesGzipMembersOneAfterAnotherAndChecksumsTheCompressedBytes)
{
    // Each part is a gzip member of its own, and the cut after 20 bytes falls inside a sequence
    // line, so that line must continue across the members.
    const std::string compressed = gzipped(text.substr(0, 20)) + gzipped(text.substr(20));
    const Drained drained = drain(compressed);
    EXPECT_EQ(drained.bytes, text);
    EXPECT_EQ(drained.error, StreamError::none);
    EXPECT_TRUE(drained.compressed);
    EXPECT_FALSE(drained.bgzip);
    // The count and the digest describe the file as stored, not the inflated text.
    EXPECT_EQ(drained.bytesRead, compressed.size());
    EXPECT_EQ(drained.digest, sha256Hex(compressed));
}

TEST(ByteSource, KnowsBgzipByItsEndOfFileMarker)
{
    // The marker is itself a gzip member that inflates to nothing, so it can stand before the text
    // without changing it. Here the leading marker makes the input count as bgzip, and only one at
    // the very end satisfies endsWithBgzipMarker.
    const std::string marker(bgzipEndOfFile.begin(), bgzipEndOfFile.end());
    const Drained withMarker = drain(marker + gzipped(text) + marker);
    EXPECT_EQ(withMarker.bytes, text);
    EXPECT_TRUE(withMarker.bgzip);
    EXPECT_TRUE(withMarker.marker);
    const Drained withoutMarker = drain(marker + gzipped(text));
    EXPECT_EQ(withoutMarker.bytes, text);
    EXPECT_TRUE(withoutMarker.bgzip);
    EXPECT_FALSE(withoutMarker.marker);
}

struct EndCase {
    const char* name;
    std::string content;
    // The first bound limits a single line and the second the whole input, as the cases below
    // show.
    ByteSourceBounds bounds;
    StreamError error;
};

class ByteSourceEnd : public testing::TestWithParam<EndCase> {};

TEST_P(ByteSourceEnd, EndsTheDataWithWhatWentWrong)
{
    const Drained drained = drain(GetParam().content, GetParam().bounds);
    EXPECT_EQ(drained.error, GetParam().error);
    // Even where only the checksum or the bytes after a member are wrong, the complete text must
    // not have been handed out before the error shows.
    EXPECT_LT(drained.bytes.size(), text.size());
}

const std::string whole = gzipped(text);

// A gzip member ends in a 4-byte checksum and a 4-byte length. Cutting 3 bytes leaves the length
// incomplete, and the byte replaced at size - 5 is the last one of the checksum. The text has 40
// bytes and a longest line of 14 letters, so bounds of 20 and 10 are both exceeded.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteSourceEnd,
    testing::Values(EndCase{"cutInsideAMember", whole.substr(0, whole.size() - 3), {1000, 100000},
                            StreamError::corruptGzip},
                    EndCase{"bytesAfterAMember", whole + "xyz", {1000, 100000}, StreamError::corruptGzip},
                    EndCase{"damagedChecksum", whole.substr(0, whole.size() - 5) + "\x01" + whole.substr(whole.size() - 4),
                            {1000, 100000}, StreamError::corruptGzip},
                    EndCase{"lineTooLong", text, {10, 100000}, StreamError::lineTooLong},
                    EndCase{"inputTooLong", text, {1000, 20}, StreamError::inputTooLong},
                    EndCase{"inflatedInputTooLong", whole, {1000, 20}, StreamError::inputTooLong}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnevo
