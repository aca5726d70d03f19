#pragma once
// The DirectX text model reader's block tree: the parser and the search the builder works from.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Brush;
class Mesh;

/// One block of the text: its lower-cased keyword, its name, its data and the blocks found inside it. Blocks are
/// owned by their XTree; children are plain pointers into it. The data is a view into the parsed text, which
/// outlives the tree; it always ends where the text holds a '}' or ends, so a number read there stops in it.
struct XBlock {
    std::vector<XBlock*> children;
    std::string_view content;
    std::string type;
    std::string name;
    /// Creation order within the tree; searches list blocks in this order.
    size_t order = 0;
};

/// Owns every block of one parse. Destroyed flatly, so a deep tree cannot exhaust the stack.
class XTree {
public:
    XBlock* NewBlock();
    size_t Size() const { return blocks_.size(); }
    /// Frees every block.
    void Clear() { std::deque<XBlock>().swap(blocks_); }

private:
    std::deque<XBlock> blocks_;
};

/// Parses blocks out of text (already preprocessed, and kept alive by the caller while the tree is used) into
/// tree; parent is the block the result will join, or null.
XBlock* ParseXBlocks(XTree& tree, std::string_view text, XBlock* parent);
/// Every block of the given type in start's subtree (start included), in creation order; mesh blocks below start
/// are entered only when looking for meshes.
std::vector<XBlock*> FindXBlocks(XBlock* start, const std::string& keyword);
/// One brush per material block, in order (the caller frees them), and each block's name appended to names.
std::vector<Brush*> ReadXMaterials(const std::vector<XBlock*>& materials, std::vector<std::string>& names);
/// Fills mesh with a surface for every mesh block of every built frame of the tree under root. Once everything
/// is read from the tree, text_read is called (when given): the tree and its text may go then, before the
/// surfaces are split by material.
void BuildXMesh(XBlock* root, Mesh* mesh, const std::function<void()>& text_read = {});
/// Work allowed for one load, counted in bytes scanned and blocks visited. Broken braces and chained frames can
/// make the parse and build quadratic in the file's size; once the allowance is spent the rest is left out.
void XSetWorkBudget(size_t units);
/// Spends units; false (and one debug-log line) once the allowance is gone.
bool XSpendWork(size_t units);
/// The body text as the parser wants it: control codes deleted and the spaces around braces removed.
std::string PreprocessXText(std::string_view body);
/// The same in place: the body's first bytes become the preprocessed text, whose length is returned.
size_t PreprocessXTextInPlace(char* body, size_t size);
/// Position of the first two bytes c in a row at or after from, or the size of s when there are none.
size_t XFindPair(std::string_view s, size_t from, char c);
/// XFindPair, also counting the bytes c from from up to the position found.
size_t XFindPairCounting(std::string_view s, size_t from, char c, size_t& count);
/// Copies s to out without its bytes c (out has room for all of s); returns the length copied.
size_t XCopyWithout(std::string_view s, char c, char* out);
/// Whether every run of spaces in s follows a ';' or ',' (or starts s) and comes before a digit, sign or point (or
/// ends s): then reading numbers that skip leading spaces finds what it would find in s without its spaces.
bool XSpacesOnlyLeadNumbers(std::string_view s);
/// Whether XSpacesOnlyLeadNumbers holds for the spaces of s at positions from from up to to (each judged by its
/// neighbours in s).
bool XSpacesLeadNumbersIn(std::string_view s, size_t from, size_t to);
/// How many bytes c s holds.
size_t XCount(std::string_view s, char c);
