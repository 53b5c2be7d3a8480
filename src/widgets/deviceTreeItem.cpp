/*
 * Keeps both directions of the tree in step: a parent owns its children through unique pointers,
 * and a child points back without owning.
 */
#include "widgets/deviceTreeItem.h"

#include <algorithm>

deviceTreeItem::deviceTreeItem(deviceTreeItem* parent, NodeType type) : nodeType(type), m_parent(parent) {}

deviceTreeItem::~deviceTreeItem() = default;

deviceTreeItem* deviceTreeItem::child(int number) const
{
    if (number < 0 || number >= childCount())
        return nullptr;
    return m_children[std::size_t(number)].get();
}

int deviceTreeItem::childNumber() const
{
    if (!m_parent)
        return 0;
    // A linear search of the parent's list; a node that is not yet inserted there gets the child
    // count.
    const auto& siblings = m_parent->m_children;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    return int(it - siblings.begin());
}

deviceTreeItem* deviceTreeItem::insertChild(int position, std::unique_ptr<deviceTreeItem> child)
{
    // Out-of-range positions are accepted: -1 becomes 0, and 9 among three children becomes 3, an
    // append.
    position = std::clamp(position, 0, childCount());
    child->m_parent = this;
    deviceTreeItem* raw = child.get();
    m_children.insert(m_children.begin() + position, std::move(child));
    return raw;
}

bool deviceTreeItem::removeChildren(int position, int count)
{
    if (position < 0 || count < 0 || position + count > childCount())
        return false;
    m_children.erase(m_children.begin() + position, m_children.begin() + position + count);
    return true;
}
