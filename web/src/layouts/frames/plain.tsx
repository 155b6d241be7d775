import { frameWith, type Frame } from '../pageLayout';
import PlainLayout from '../PlainLayout';

export const plainFrame: Frame = (page) => <PlainLayout>{page}</PlainLayout>;

export const withPlainLayout = frameWith('plain', plainFrame);
