// Bank problems, shared by the practice page, the contest layout and the DSA pages.
export * from './languages';
export * from './codeStore';
export * from './tags';
export * from './record';
export * from './statement';
export * from './fields';
export * from './judge';
export * from './playlist';
export * from './timer';
export * from './attempts';
export * from './notes';
export * from './submissions';
export * from './resources';
export * from './staffPlaylists';
export * from './contest';
export * from './roadmaps';
export * from './list';
