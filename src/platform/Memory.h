#pragma once

namespace qv {

// Lets the allocator keep large freed blocks for the next allocations instead of giving them
// back to the system. A line-pair file is read whole before its lines become expressions and
// the document is built; reusing that memory saves touching as much fresh memory again, which
// costs more than the conversion itself. The peak stays the same.
// Call once, at start-up. The Windows heap has no such setting: nothing to do there.
void reuseFreedMemory();

} // namespace qv
