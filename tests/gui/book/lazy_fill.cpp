// Linked into a test to fill every book's tree as a big book's is: only the
// topic nodes at first, a topic's subtopic nodes when it is opened or looked
// up. The tree tests then run their user paths over topics not opened yet.

#include "book/topictree.h"

namespace {

[[maybe_unused]] const bool everyBookLazy = (TopicTree::setLazyFillFrom(0), true);

} // namespace
