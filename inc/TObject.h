#pragma once
// The root of the API types and the constructor and finalizer lines they write.

/// Root of every API type.
class TObject {
public:
    virtual ~TObject() = default;
};

/// Writes "New <type>" to the debug log when TGlobal.Log_New is set; constructors call it for their own type.
void LogNew(const char* type);
/// Writes "Del <type>" to the debug log when TGlobal.Log_Del is set; finalizers call it for their own type.
void LogDel(const char* type);
