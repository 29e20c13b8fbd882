/*
 * Builds deflate's dynamic Huffman codes in three steps. CodeLengths sorts the used symbols by
 * count, computes optimal lengths in place with MinimumRedundancy, then limits them to maxBits
 * while keeping the code complete. CanonicalCodes turns those lengths into bit-reversed canonical
 * codes, and LengthTokens run-length codes the lengths as a block header sends them.
 */
#include "pdfimage/huffman.h"

#include <algorithm>

#include "pdfimage/deflate_format.h"

namespace pdfimage {

namespace {

// Huffman code lengths for sorted counts, in place (Moffat and Katajainen): a[] holds n >= 2
// counts, least first, and ends holding each one's code length.
void MinimumRedundancy(uint32_t* a, int n) {
    // First phase: joined weights are written left to right, and each internal node consumed is
    // overwritten with its parent's index; leaf walks the leaves not yet used, and each step takes
    // the lighter of the next leaf and the next internal node.
    a[0] += a[1];
    int root = 0, leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        if (leaf >= n || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = static_cast<uint32_t>(next);
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= n || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = static_cast<uint32_t>(next);
        } else {
            a[next] += a[leaf++];
        }
    }
    // Second phase: the root sits at n-2, and each internal node's depth is its parent's plus one,
    // parents always lying to the right.
    a[n - 2] = 0;
    for (int next = n - 3; next >= 0; --next) a[next] = a[a[next]] + 1;
    // Third phase: counting internal nodes per depth gives how many leaves sit one level deeper,
    // written from the right so the largest counts get the shortest lengths; counts {1,1,2,4} end
    // as lengths {3,3,2,1}.
    int available = 1, used = 0, depth = 0, next = n - 1;
    root = n - 2;
    while (available > 0) {
        while (root >= 0 && static_cast<int>(a[root]) == depth) {
            ++used;
            --root;
        }
        while (available > used) {
            a[next--] = static_cast<uint32_t>(depth);
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
}

}  // namespace

void CodeLengths(const uint32_t* count, int symbols, int maxBits, uint8_t* length) {
    int order[kLiteralCodes];
    int n = 0;
    for (int s = 0; s < symbols; ++s) {
        length[s] = 0;
        if (count[s]) order[n++] = s;
    }
    // With fewer than two used symbols, the lowest unused symbols are added with count 0 so the
    // code has two codes.
    for (int s = 0; n < 2; ++s)
        if (!count[s]) order[n++] = s;
    // Ties are broken by symbol, so the lengths do not depend on the sort's order.
    std::sort(order, order + n,
              [&](int a, int b) { return count[a] != count[b] ? count[a] < count[b] : a < b; });
    uint32_t depth[kLiteralCodes];
    for (int i = 0; i < n; ++i) depth[i] = count[order[i]];
    MinimumRedundancy(depth, n);
    // Codes deeper than allowed: a pair of them becomes one a level up, and a code from higher up
    // moves down a level to make room for the other (the Kraft sum stays one).
    int perLength[kLiteralCodes + 1] = {};
    int deepest = 0;
    for (int i = 0; i < n; ++i) {
        ++perLength[depth[i]];
        deepest = std::max(deepest, static_cast<int>(depth[i]));
    }
    for (int i = deepest; i > maxBits; --i) {
        while (perLength[i] > 0) {
            // j is the deepest level above i-1 that still holds a code to split.
            int j = i - 2;
            while (j > 0 && perLength[j] == 0) --j;
            perLength[i] -= 2;
            ++perLength[i - 1];
            perLength[j + 1] += 2;
            --perLength[j];
        }
    }
    // The rarest symbols take the longest codes.
    int k = 0;
    for (int len = std::min(deepest, maxBits); len >= 1; --len)
        for (int c = 0; c < perLength[len]; ++c) length[order[k++]] = static_cast<uint8_t>(len);
}

void CanonicalCodes(const uint8_t* length, int symbols, uint32_t* code) {
    uint32_t perLength[kMaxCodeBits + 1] = {};
    for (int s = 0; s < symbols; ++s) ++perLength[length[s]];
    perLength[0] = 0;
    uint32_t next[kMaxCodeBits + 2] = {};
    // next[len] is the first code of that length: lengths {2,1,3,3} give symbol 1 code 0, symbol 0
    // code 10, symbols 2 and 3 codes 110 and 111, each then reversed for sending.
    for (int len = 1; len <= kMaxCodeBits; ++len) next[len + 1] = (next[len] + perLength[len]) << 1;
    for (int s = 0; s < symbols; ++s)
        code[s] = length[s] ? Reversed(next[length[s]]++, length[s]) : 0;
}

int LengthTokens(const uint8_t* lengths, int n, LengthToken* out) {
    int t = 0;
    for (int i = 0; i < n;) {
        const uint8_t v = lengths[i];
        int run = 1;
        while (i + run < n && lengths[i + run] == v) ++run;
        i += run;
        // Zeros: 18 takes 11-138 at a time, 17 a remaining 3-10, and one or two leftover zeros go
        // as literals, so a run of 140 becomes 18 for 138 and then two zeros.
        if (v == 0) {
            for (; run >= 11; run -= std::min(run, 138))
                out[t++] = {18, static_cast<uint8_t>(std::min(run, 138) - 11)};
            if (run >= 3) {
                out[t++] = {17, static_cast<uint8_t>(run - 3)};
                run = 0;
            }
            for (; run > 0; --run) out[t++] = {0, 0};
        } else {
            // A nonzero length is sent once, then 16 repeats it 3-6 times; eight 5s become 5, 16
            // with extra 3 for six more, and a last 5.
            out[t++] = {v, 0};
            for (--run; run >= 3; run -= std::min(run, 6))
                out[t++] = {16, static_cast<uint8_t>(std::min(run, 6) - 3)};
            for (; run > 0; --run) out[t++] = {v, 0};
        }
    }
    return t;
}

}  // namespace pdfimage
