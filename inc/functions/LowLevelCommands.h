#pragma once
// Commands for low-level access: bare creation, copies, explicit freeing, raw GL state, matrices as float pointers, pixel blocks, engine strings.
