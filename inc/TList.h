#pragma once
// The object layer's mirrored list: API objects in the order of the engine list they follow. Appending, finding
// and removing an object cost O(1) (an index from object to its places in the list), so keeping a mirror in step
// with the engine never walks the list.
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

/// An ordered list of shared API objects; the same object may appear more than once.
template <class T> class TList {
public:
    using Ptr = std::shared_ptr<T>;
    using const_iterator = typename std::list<Ptr>::const_iterator;

    TList() = default;
    // A mirror is known by its identity (TGlobal.CopyList compares lists by address): never copied.
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    /// Appends object at the end; Null is not appended.
    void AddLast(Ptr object) {
        if (!object) return;
        const T* key = object.get();
        items_.push_back(std::move(object));
        if (!first_.try_emplace(key, std::prev(items_.end())).second) ++repeats_;
    }
    /// Removes the first occurrence of object; false when it is not in the list.
    bool Remove(const T* object) {
        auto found = first_.find(object);
        if (found == first_.end()) return false;
        auto next = items_.erase(found->second);
        // Only a list holding an object twice pays for finding its next occurrence.
        if (repeats_ > 0) {
            for (auto it = next; it != items_.end(); ++it)
                if (it->get() == object) {
                    found->second = it;
                    --repeats_;
                    return true;
                }
        }
        first_.erase(found);
        return true;
    }
    bool Contains(const T* object) const { return first_.count(object) != 0; }
    void Clear() {
        items_.clear();
        first_.clear();
        repeats_ = 0;
    }
    /// Makes the list hold exactly objects, in order. A list that already does is left untouched, so refreshing
    /// an unchanged mirror allocates and frees nothing.
    void ReplaceWith(const std::vector<const Ptr*>& objects) {
        if (objects.size() == items_.size()) {
            auto it = items_.begin();
            size_t i = 0;
            while (i < objects.size() && it->get() == objects[i]->get())
                ++i, ++it;
            if (i == objects.size()) return;
        }
        Clear();
        for (const Ptr* object : objects)
            AddLast(*object);
    }
    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    /// A copy of the objects in order, safe to walk while the list changes.
    std::vector<Ptr> ToVector() const { return std::vector<Ptr>(items_.begin(), items_.end()); }

private:
    std::list<Ptr> items_;
    /// Each object's first place in items_.
    std::unordered_map<const T*, typename std::list<Ptr>::iterator> first_;
    /// Appends of an object that was already listed.
    int repeats_ = 0;
};
