import { describe, expect, it } from 'vitest';
import { groupsMatching, learnerSections, openGroupsKey, readOpenGroups, type LearnerLeaf } from './learnerMenu';
import { menuPath } from './nav';

const leaves = learnerSections.flatMap((s) => s.entries).flatMap((e) => (e.kind === 'leaf' ? [e] : e.children)) as LearnerLeaf[];
// Paths as the sidebar hands them over: from the address, which the export gives a trailing slash.
const current = (address: string) => leaves.filter((l) => l.match(menuPath(address))).map((l) => l.label);

describe('learner sidebar', () => {
  it.each([
    ['/app', ['Dashboard']],
    ['/app/', ['Dashboard']],
    ['/app/course', ['My Courses']],
    ['/app/journey', ['Overview']],
    ['/app/journey/', ['Overview']],
    ['/app/journey/?tab=2#top', ['Overview']],
    ['/app/my_courses/lesson/', ['My Courses']],
    ['/app/placement_preparation/dashboard/details', ['Overview']],
    ['/app/placement_preparation/topics', ['Preparation tests']],
    ['/test/result', ['Tests']],
    ['/dsa/card', ['DSA Practice']],
    ['/app/resume/editor', ['Resume Builder']],
  ])('%s marks %j', (path, labels) => {
    expect(current(path)).toEqual(labels);
  });

  it('groups open for the path', () => {
    expect(groupsMatching('/app/journey')).toEqual(['placement_prep']);
    expect(groupsMatching(menuPath('/app/journey/'))).toEqual(['placement_prep']);
    expect(groupsMatching('/app/attendance')).toEqual(['academics']);
    expect(groupsMatching('/app')).toEqual([]);
  });

  it.each([
    ['not json', ['placement_prep']],
    ['{"a":1}', ['placement_prep']],
    ['["academics"]', ['academics']],
  ])('stored open groups %s', (stored, expected) => {
    localStorage.setItem(openGroupsKey, stored);
    expect(readOpenGroups('/app/journey')).toEqual(expected);
  });
});
